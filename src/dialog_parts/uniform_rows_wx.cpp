// GTK's fixed-height mode wants every column of fixed sizing; the one column
// follows the list's width so no text is cut while there is room.
#include "dialog_parts/uniform_rows_wx.h"

#include <gtk/gtk.h>

namespace harkwell {

void UseUniformRows(wxDataViewListCtrl* list) {
  wxDataViewColumn* column = list->AppendTextColumn(wxEmptyString, wxDATAVIEW_CELL_INERT, 400);
  auto* tree = GTK_TREE_VIEW(list->GtkGetTreeView());
  gtk_tree_view_column_set_sizing(gtk_tree_view_get_column(tree, 0), GTK_TREE_VIEW_COLUMN_FIXED);
  gtk_tree_view_set_fixed_height_mode(tree, TRUE);
  list->Bind(wxEVT_SIZE, [list, column](wxSizeEvent& event) {
    const int width = list->GetClientSize().GetWidth();
    if (width > 0) column->SetWidth(width);
    event.Skip();
  });
}

void SetRows(wxDataViewListCtrl* list, const std::vector<std::string>& lines) {
  list->Freeze();
  list->DeleteAllItems();
  wxVector<wxVariant> values(1);
  for (const std::string& line : lines) {
    values[0] = wxString::FromUTF8(line.data(), line.size());
    list->AppendItem(values);
  }
  list->Thaw();
}

}  // namespace harkwell
