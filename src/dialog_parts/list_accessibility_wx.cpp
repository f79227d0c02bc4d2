// The accessible name and label relation of GTK list views.
#include "dialog_parts/list_accessibility_wx.h"

#include <gtk/gtk.h>

namespace harkwell {
namespace {

// Nothing is set when either widget or either accessible object is missing; the relations go both
// ways.
void NameWidgetAfterLabel(GtkWidget* widget, wxStaticText* label) {
  GtkWidget* labelWidget = label != nullptr ? static_cast<GtkWidget*>(label->GetHandle()) : nullptr;
  if (widget == nullptr || labelWidget == nullptr) return;
  AtkObject* accessible = gtk_widget_get_accessible(widget);
  AtkObject* labelAccessible = gtk_widget_get_accessible(labelWidget);
  if (accessible == nullptr || labelAccessible == nullptr) return;
  // The label's text without its mnemonic marker ("S&tations:" reads "Stations:").
  atk_object_set_name(accessible, label->GetLabelText().utf8_str());
  atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, labelAccessible);
  atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, accessible);
}

}  // namespace

void NameListAfterLabel(wxListBox* list, wxStaticText* label) {
  GtkWidget* outer = list != nullptr ? static_cast<GtkWidget*>(list->GetHandle()) : nullptr;
  // The list box's handle must be a GtkBin, the scrolled window, whose single child is the tree
  // view that takes the focus.
  if (outer == nullptr || !GTK_IS_BIN(outer)) return;
  NameWidgetAfterLabel(gtk_bin_get_child(GTK_BIN(outer)), label);
}

void NameListAfterLabel(wxDataViewListCtrl* list, wxStaticText* label) {
  // A data view list hands out its tree view directly.
  if (list != nullptr) NameWidgetAfterLabel(list->GtkGetTreeView(), label);
}

}  // namespace harkwell
