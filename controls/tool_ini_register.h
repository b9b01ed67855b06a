#pragma once
// Registers the ini load and save of the library's data controls with the ini file class
// (check box, radio group, memo, edit field by input type, colour combo box). Called once by the
// program start before any window reads its settings; calling it again does no harm.
void RegisterControlIniHandlers();

void RegisterCheckboxIniHandlers();
void RegisterMemoIniHandlers();
void RegisterEditIniHandlers();
void RegisterRadiogroupIniHandlers();
