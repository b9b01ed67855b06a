#!/usr/bin/env bash
# Layering of the source folders: Qt and host calls only in platform/, the catalogue reaches no
# calendar, and nothing outside the catalogue (but its tests) includes catalogue headers.
set -u
cd "$1" || exit 2
fail=0
src() { git ls-files --cached --others --exclude-standard '*.h' '*.hpp' '*.cpp' 2>/dev/null || find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||'; }
# Qt, and the layer's headers that hand out Qt types, only inside platform/ (its tests use the hooks)
qt=$(src | grep -v -E '^platform/' | xargs -r grep -lE '#include *[<"]Q[A-Za-z]|#include *[<"]Qt[A-Za-z]*/|#include *"platform/gui/(QtHost|QtCanvasBridge)\.h"' )
if [ -n "$qt" ]; then echo "Qt included outside platform/:"; echo "$qt"; fail=1; fi
# (but the start-up of the library units, which installs the calendar's date picker)
cal=$(src | grep -E '^catalogue/' | grep -v -x 'catalogue/Pelorin_units.cpp' | xargs -r grep -lE '#include *"calendar/')
if [ -n "$cal" ]; then echo "catalogue reaches calendar/:"; echo "$cal"; fail=1; fi
cat_inc=$(src | grep -v -E '^(catalogue|tests/catalogue|bench|fuzz)/' | xargs -r grep -lE '#include *"catalogue/')
if [ -n "$cat_inc" ]; then echo "catalogue/ included from outside:"; echo "$cat_inc"; fail=1; fi
# host calls (POSIX file calls, std::filesystem, the C time functions) stay in the layer
host=$(src | grep -v -E '^(platform|tests|bench|fuzz)/' | xargs -r grep -nE \
  '#include *<(filesystem|unistd\.h|fcntl\.h|dirent\.h|sys/stat\.h|sys/types\.h|sys/mman\.h)>|std::filesystem|\b(localtime_r|gmtime_r|localtime|mktime)\s*\(|(^|[^A-Za-z_:.>])::(open|openat|close|read|pread|write|stat|lstat|fstat|fstatat|statx|unlink|rename|mkdir|rmdir|opendir|readdir)\s*\(')
if [ -n "$host" ]; then echo "host calls outside platform/:"; echo "$host"; fail=1; fi
# lower layers never include higher ones
check() { # folder forbidden...
  local f=$1; shift
  for up in "$@"; do
    hit=$(src | grep -E "^$f/" | xargs -r grep -lE "#include *\"$up/")
    if [ -n "$hit" ]; then echo "$f/ includes $up/:"; echo "$hit"; fail=1; fi
  done
}
check platform services controls listview catalogue printing calendar
check services controls listview catalogue printing calendar
check controls printing calendar catalogue
check listview printing calendar catalogue
check printing listview calendar catalogue
check calendar catalogue
# The control library reaches the list view only where the colour combo box and the button bar
# build on its combo box.
hit=$(src | grep -E '^controls/' | grep -v -x -E 'controls/(tool_FarbDialog_combo|tool_knopfleiste_)\.h' |
      xargs -r grep -lE '#include *"listview/')
if [ -n "$hit" ]; then echo "controls/ includes listview/:"; echo "$hit"; fail=1; fi
[ $fail -eq 0 ] && echo "boundaries hold"
exit $fail
