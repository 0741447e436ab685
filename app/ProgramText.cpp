/*
 * Keeps one catalogue for the whole process, made at first use and shared by the loading and the
 * lookups.
 */
#include "ProgramText.h"

#include "UserLanguage.h"

namespace {

TUserLanguageCatalogue& Catalogue() {
    static TUserLanguageCatalogue catalogue("malvorin", "malvorin");
    return catalogue;
}

}  // namespace

QString program_text_detail::Translate(const char* source) {
    return Catalogue().Translate(source);
}

void LoadProgramCatalogue() {
    Catalogue().Load();
}
