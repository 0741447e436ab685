#pragma once
// Qt's own texts (the open dialog, the message box buttons, the edit fields' context menu) in
// Portuguese whatever the system's language, since the program's own texts are Portuguese.

#include <QTranslator>
#include <memory>
#include <vector>

class TQtTranslations {
  public:
    // Installs Qt's Brazilian Portuguese catalogue and the European Portuguese one over it
    // (the last installed is asked first), from Qt's translations folder, and the program's own
    // corrections of them over both. A catalogue that is not there is left out: Qt's own
    // English texts show instead (and then no correction either).
    TQtTranslations();
    // Removes the catalogues again.
    ~TQtTranslations();
    TQtTranslations(const TQtTranslations&) = delete;
    TQtTranslations& operator=(const TQtTranslations&) = delete;

    // How many catalogues were found and installed.
    int Installed() const { return static_cast<int>(translators_.size()); }

  private:
    void Install(std::unique_ptr<QTranslator> translator);

    std::vector<std::unique_ptr<QTranslator>> translators_;
};
