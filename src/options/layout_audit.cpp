// The report of the Options dialog's pages, controls and labels.
#include "options/layout_audit.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "i18n/localize.h"
#include "options/options_layout.h"
#include "support/utf8.h"

namespace harkwell {
namespace {

// Any value not listed falls back to "control".
std::string_view KindName(OptionsControlKind kind) {
  switch (kind) {
    case OptionsControlKind::kLabel: return "label";
    case OptionsControlKind::kCheck: return "check box";
    case OptionsControlKind::kChoice: return "choice";
    case OptionsControlKind::kSpin: return "spin button";
    case OptionsControlKind::kNumber: return "number field";
    case OptionsControlKind::kDecimal: return "decimal field";
    case OptionsControlKind::kText: return "text field";
    case OptionsControlKind::kPassword: return "password field";
    case OptionsControlKind::kReadOnlyText: return "read-only field";
    case OptionsControlKind::kButton: return "button";
    case OptionsControlKind::kList: return "list";
  }
  return "control";
}

// The text as shown: "&&" is a plain "&", a single "&" marks the access
// key (the character after it, upper-cased when it is ASCII).
std::string Shown(const std::string& text, std::string* accessKey) {
  std::string shown;
  // Examples: "Save &As" shows "Save As" with key "A", and "Fish && Chips" shows "Fish & Chips"
  // with no key. A trailing '&' is kept as text. Later markers are stripped, but only the first
  // sets the key.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != '&' && accessKey->empty()) {
        // For a multi-byte UTF-8 character the whole sequence becomes the key with its case
        // unchanged, and the rest of its bytes are appended by later iterations. The max with 1
        // guards against a length of 0.
        const std::size_t length = std::max<std::size_t>(Utf8SequenceLength(std::string_view(text).substr(i)), 1);
        *accessKey = text.substr(i, length);
        if (length == 1) (*accessKey)[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
      }
    }
    shown += text[i];
  }
  return shown;
}

// Check boxes and buttons show their own caption, so they need no label in front of them.
bool CarriesOwnText(OptionsControlKind kind) {
  return kind == OptionsControlKind::kCheck || kind == OptionsControlKind::kButton;
}

}  // namespace

// Builds the per-page listing and gathers problems along the way, then puts the totals and the
// problem list in front of the listing.
std::string DialogLayoutAudit() {
  std::string report;
  std::vector<std::string> problems;
  std::size_t controlCount = 0;
  const auto& pages = OptionsPages();
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const OptionsPage& page = pages[p];
    const std::string pageName = Localize(page.label);
    report += "Page " + std::to_string(p + 1) + ": " + pageName + " (" + std::to_string(page.controls.size()) +
              " controls)\n";
    // Declared per page, so access-key clashes and label lookups never cross from one page to
    // another.
    std::map<std::string, std::vector<std::string>> accessKeys;
    const OptionsControl* previous = nullptr;
    for (const OptionsControl& control : page.controls) {
      ++controlCount;
      std::string accessKey;
      std::string line = "  " + std::to_string(control.id) + " " + std::string(KindName(control.kind));
      std::string text;
      if (!control.text.empty()) {
        text = Shown(Localize(control.text), &accessKey);
        line += ": \"" + text + "\"";
        // A control whose source text shows nothing after localizing and removing the markers is
        // counted as a problem.
        if (text.empty()) problems.push_back(pageName + ": control " + std::to_string(control.id) + " shows no text");
      }
      // An input control counts as labelled only when the control just before it in page order is
      // a label. That label's access key is gathered when the label itself is listed, not here.
      if (IsInputControl(control.kind) && !CarriesOwnText(control.kind)) {
        if (previous != nullptr && previous->kind == OptionsControlKind::kLabel) {
          std::string labelKey;
          const std::string label = Shown(Localize(previous->text), &labelKey);
          line += ", labelled \"" + label + "\"";
        } else {
          problems.push_back(pageName + ": control " + std::to_string(control.id) + " has no label before it");
        }
      }
      if (!accessKey.empty()) {
        line += " [Alt+" + accessKey + "]";
        // Keys are compared after ASCII upper-casing, so "&save" and "&Sound" clash on Alt+S.
        accessKeys[accessKey].push_back(text);
      }
      report += line + "\n";
      previous = &control;
    }
    for (const auto& [key, owners] : accessKeys) {
      if (owners.size() < 2) continue;
      std::string problem = pageName + ": Alt+" + key + " is shared by";
      for (std::size_t i = 0; i < owners.size(); ++i) problem += (i == 0 ? " \"" : ", \"") + owners[i] + "\"";
      problems.push_back(problem);
    }
  }
  std::string head = "Options dialog: " + std::to_string(pages.size()) + " pages, " + std::to_string(controlCount) +
                     " controls.\n";
  if (problems.empty()) {
    head += "No problems found.\n";
  } else {
    head += std::to_string(problems.size()) + " problems:\n";
    for (const std::string& problem : problems) head += "  " + problem + "\n";
  }
  return head + "\n" + report;
}

}  // namespace harkwell
