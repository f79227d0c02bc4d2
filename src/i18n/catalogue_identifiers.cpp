// Catalogue rows keyed by identifiers rather than by English wordings: the
// standard buttons and the language names of the Options dialog.
#include "i18n/catalogue_rows.h"

namespace harkwell {

namespace {

constexpr CatalogueRow kRows[] = {
    {"BTN_OK", "OK", "OK"},
    {"BTN_CANCEL", "Cancel", "Annuler"},
    {"BTN_CLOSE", "Close", "Fermer"},
    {"BTN_SAVE", "Save", "Enregistrer"},
    {"BTN_DELETE", "Delete", "Supprimer"},
    {"BTN_ADD", "Add", "Ajouter"},
    {"BTN_EDIT", "Edit", "Modifier"},
    {"BTN_REMOVE", "Remove", "Retirer"},
    {"BTN_YES", "Yes", "Oui"},
    {"BTN_NO", "No", "Non"},
    {"BTN_BROWSE", "Browse...", "Parcourir..."},
    {"LANG_ENGLISH", "English", "Anglais"},
    {"LANG_FRENCH", "French", "Français"},
};

}  // namespace

std::span<const CatalogueRow> IdentifierRows() { return kRows; }

}  // namespace harkwell
