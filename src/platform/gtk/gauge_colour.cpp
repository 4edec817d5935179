// SPDX-License-Identifier: MIT
#include "platform/gtk/gauge_colour.h"

#include <wx/gauge.h>

#include <gtk/gtk.h>

void SetGaugeBarColour(wxGauge& gauge, const wxColour& colour)
{
    auto* widget = static_cast<GtkWidget*>(gauge.GetHandle());
    // Without a native widget there is nothing to style.
    if (widget == nullptr)
        return;
    // The theme draws the bar with an image; the colour shows only without it.
    const wxString rgb = colour.GetAsString(wxC2S_CSS_SYNTAX);
    const wxString css = wxString::Format(
        "progressbar progress { background-color: %s; background-image: none; border-color: %s; min-height: 14px; }"
        "progressbar trough { min-height: 14px; }",
        rgb, rgb);
    // The style context takes its own reference to the provider, so releasing ours below leaves
    // the style in force.
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.utf8_str(), -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}
