// SPDX-License-Identifier: MIT
#include "platform/gtk/modal_dialogs.h"

#include <gtk/gtk.h>

void CancelNativeDialogs()
{
    // Only the list is freed below, not its windows; each dialog's response ends its own nested
    // loop.
    GList* windows = gtk_window_list_toplevels();
    for (GList* window = windows; window != nullptr; window = window->next) {
        if (GTK_IS_DIALOG(window->data))
            gtk_dialog_response(GTK_DIALOG(window->data), GTK_RESPONSE_CANCEL);
    }
    g_list_free(windows);
}
