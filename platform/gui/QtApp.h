#pragma once
// The one Qt application object of the process. Both the drawing code and the Application
// object call EnsureGuiApplication; it creates a QApplication only when no Qt application
// object exists yet (QT_QPA_PLATFORM=offscreen in tests).
void EnsureGuiApplication();
