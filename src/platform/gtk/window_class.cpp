// SPDX-License-Identifier: MIT
#include "platform/gtk/window_class.h"

#include <wx/toplevel.h>

#include <gtk/gtk.h>

void SetWindowClassName(wxTopLevelWindow& window, const char* name)
{
    auto* widget = static_cast<GtkWidget*>(window.GetHandle());
    if (widget == nullptr || gtk_widget_get_realized(widget))
        return;
    // The only way to give one window its own class; deprecated, never removed from GTK 3.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(GTK_WINDOW(widget), name, name);
    G_GNUC_END_IGNORE_DEPRECATIONS
}
