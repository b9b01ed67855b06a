// The program's main block.
int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  return 0;
}
