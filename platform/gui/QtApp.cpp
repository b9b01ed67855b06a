#include "platform/gui/QtApp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "platform/gui/LayerInternal.h"

namespace {

// The host's own dialogs (print, page setup, file, colour) speak German: Qt's German
// translations from the system's translation folder. Missing files leave them in English.
void LoadHostTranslations(QCoreApplication& app) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // qt_de is the older bundle that includes qtbase_de.
  for (const char* name : {"qtbase_de", "qt_de"}) {
    auto* t = new QTranslator(&app);
    if (t->load(QString::fromLatin1(name), dir)) {
      QCoreApplication::installTranslator(t);
      return;
    }
    delete t;
  }
  std::fprintf(stderr, "Pelorin: keine deutschen Qt-Übersetzungen in %s\n", dir.toLocal8Bit().constData());
}

}  // namespace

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
  // Every paint through shared memory waits for the X server's answer before it draws again:
  // a blinking caret would wake the program three times a blink. Images go over the socket;
  // the switch is read as the connection opens and not handed on to the programs we start.
  const bool ownShmSwitch = !qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
  if (ownShmSwitch) qputenv("QT_XCB_NO_MITSHM", "1");
  layer::TakeSessionManagerAddress();
  auto* app = new QApplication(argc, argv);
  layer::GiveBackSessionManagerAddress();
  if (ownShmSwitch) qunsetenv("QT_XCB_NO_MITSHM");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  LoadHostTranslations(*app);
  layer::WatchPointerGrabs();
}
