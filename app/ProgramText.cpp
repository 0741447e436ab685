#include "ProgramText.h"

#include <QLocale>
#include <QTranslator>

namespace {

// Built into the program (":/i18n/malvorin_pt.qm"), so it is found wherever the program runs.
QTranslator& Catalogue() {
    static QTranslator translator;
    return translator;
}

constexpr char Context[] = "malvorin";

}  // namespace

QString program_text_detail::Translate(const char* source) {
    const QString translated = Catalogue().translate(Context, source);
    return translated.isEmpty() ? QString::fromUtf8(source) : translated;
}

void LoadProgramCatalogue() {
    // As the companion does: the environment's language list, no installed locale needed.
    (void)Catalogue().load(QLocale::system(), "malvorin", "_", ":/i18n");
}
