#include "platform/gui/QtApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

void EnsureGuiApplication() {
  if (QCoreApplication::instance()) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      std::fprintf(stderr, "Pelorin: Qt-Anwendung ohne Oberfläche, Zeichnen nicht möglich\n");
    return;
  }
  // Lives until the process ends; argv must outlive it.
  static int argc = 1;
  static char name[] = "pelorin";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}
