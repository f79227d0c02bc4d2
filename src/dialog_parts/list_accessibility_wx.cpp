// The accessible name and label relation of GTK list views.
#include "dialog_parts/list_accessibility_wx.h"

#include <gtk/gtk.h>

namespace harkwell {
namespace {

void NameTreeAfterLabel(GtkWidget* tree, wxStaticText* label) {
  GtkWidget* labelWidget = label != nullptr ? static_cast<GtkWidget*>(label->GetHandle()) : nullptr;
  if (tree == nullptr || labelWidget == nullptr) return;
  AtkObject* treeAccessible = gtk_widget_get_accessible(tree);
  AtkObject* labelAccessible = gtk_widget_get_accessible(labelWidget);
  if (treeAccessible == nullptr || labelAccessible == nullptr) return;
  atk_object_set_name(treeAccessible, label->GetLabelText().utf8_str());
  atk_object_add_relationship(treeAccessible, ATK_RELATION_LABELLED_BY, labelAccessible);
  atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, treeAccessible);
}

}  // namespace

void NameListAfterLabel(wxListBox* list, wxStaticText* label) {
  GtkWidget* outer = list != nullptr ? static_cast<GtkWidget*>(list->GetHandle()) : nullptr;
  if (outer == nullptr || !GTK_IS_BIN(outer)) return;
  NameTreeAfterLabel(gtk_bin_get_child(GTK_BIN(outer)), label);
}

void NameListAfterLabel(wxDataViewListCtrl* list, wxStaticText* label) {
  if (list != nullptr) NameTreeAfterLabel(list->GtkGetTreeView(), label);
}

}  // namespace harkwell
