#pragma once
// Screen readers call an editable combo box by the text in its edit box while it has one; Qt's
// own accessibility of QComboBox shows the box's accessible name only while it is empty. The
// client list's name box keeps its name whatever is typed into it.

// Makes every TNameComboBox made from now on announce its accessible name as its name and what
// it holds as its value. Installs once however often it is called.
void InstallNamedComboBoxAccessibility();
