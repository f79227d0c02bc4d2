// Accessible names, descriptions and label relations on GTK widgets.
#include "dialog_parts/accessible_label_wx.h"

#include <gtk/gtk.h>

#include <string>

namespace harkwell {
namespace {

// A null window gives a null widget, so each caller's null check covers both.
GtkWidget* WidgetOf(wxWindow* window) { return window != nullptr ? static_cast<GtkWidget*>(window->GetHandle()) : nullptr; }

// The first widget under `widget` (itself included) that can take the focus.
GtkWidget* FocusableWidget(GtkWidget* widget) {
  // The search is depth first in the container's child order and stops at the first hit; a widget
  // that cannot take the focus and is not a container yields null.
  if (widget == nullptr) return nullptr;
  if (gtk_widget_get_can_focus(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = nullptr;
  for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
    found = FocusableWidget(GTK_WIDGET(child->data));
  }
  // Only the list is freed, not the widgets it points to.
  g_list_free(children);
  return found;
}

// The name is set even without a label; the two relations, one each way, are added only when there
// is a label's accessible object.
void Relate(GtkWidget* widget, AtkObject* labelAccessible, const std::string& name) {
  AtkObject* accessible = widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
  if (accessible == nullptr) return;
  atk_object_set_name(accessible, name.c_str());
  if (labelAccessible == nullptr) return;
  atk_object_add_relationship(accessible, ATK_RELATION_LABELLED_BY, labelAccessible);
  atk_object_add_relationship(labelAccessible, ATK_RELATION_LABEL_FOR, accessible);
}

// The label's text without its access-key marker, as a screen reader says it.
std::string SpokenLabel(wxStaticText* label) {
  return std::string(label->GetLabelText().utf8_str());
}

}  // namespace

void LabelControlBy(wxWindow* control, wxStaticText* label) {
  GtkWidget* outer = WidgetOf(control);
  GtkWidget* labelWidget = WidgetOf(label);
  if (outer == nullptr || labelWidget == nullptr) return;
  AtkObject* labelAccessible = gtk_widget_get_accessible(labelWidget);
  const std::string name = SpokenLabel(label);
  Relate(outer, labelAccessible, name);
  // When the outer widget can take the focus itself, FocusableWidget returns it, and the check
  // keeps it from being related twice.
  GtkWidget* inner = FocusableWidget(outer);
  if (inner != nullptr && inner != outer) Relate(inner, labelAccessible, name);
}

void SetAccessibleName(wxWindow* control, std::string_view name) {
  GtkWidget* outer = WidgetOf(control);
  if (outer == nullptr) return;
  const std::string text(name);
  Relate(outer, nullptr, text);
  GtkWidget* inner = FocusableWidget(outer);
  if (inner != nullptr && inner != outer) Relate(inner, nullptr, text);
}

// Unlike a name, the description goes to one widget only: the first focusable one, or the
// control's own widget when none is found.
void SetAccessibleDescription(wxWindow* control, std::string_view description) {
  GtkWidget* outer = WidgetOf(control);
  GtkWidget* target = FocusableWidget(outer);
  if (target == nullptr) target = outer;
  AtkObject* accessible = target != nullptr ? gtk_widget_get_accessible(target) : nullptr;
  // The copy gives ATK the null-terminated string a string_view does not promise.
  if (accessible != nullptr) atk_object_set_description(accessible, std::string(description).c_str());
}

}  // namespace harkwell
