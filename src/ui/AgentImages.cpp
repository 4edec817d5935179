// SPDX-License-Identifier: MIT
#include "ui/AgentImages.h"

#include "ui/ImageData.h"

#include <wx/mstream.h>

#include <cstring>

// Null until Create and again after Destroy; Get returns it as it is.
AgentImages* AgentImages::instance = nullptr;

AgentImages::AgentImages()
{
    // Handlers are global and each AgentImages constructs this, so the check keeps repeated
    // construction from adding the PNG handler more than once.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
}

void AgentImages::Create()
{
    // Calling Create again keeps the first instance; Destroy resets the pointer so that Create can
    // make a new one.
    if (instance == nullptr)
        instance = new AgentImages;
}

void AgentImages::Destroy()
{
    delete instance;
    instance = nullptr;
}

wxImage AgentImages::Decode(const char* name)
{
    // Linear search in table order, so the first entry with a matching name wins; `name` must not
    // be null.
    for (size_t i = 0; i < kEmbeddedImageCount; ++i) {
        const EmbeddedImage& image = kEmbeddedImages[i];
        if (strcmp(image.name, name) == 0) {
            wxMemoryInputStream stream(image.data, image.size);
            return wxImage(stream, wxBITMAP_TYPE_PNG);
        }
    }
    // IsOk is false on this image, which callers get for an unknown name.
    return wxImage();
}

wxImage AgentImages::SplashBackground() const { return Decode("splash"); }
wxImage AgentImages::AbortButton() const { return Decode("abort"); }
wxImage AgentImages::Logo() const { return Decode("logo"); }
wxImage AgentImages::NotificationIcon() const { return Decode("tray"); }

wxImage AgentImages::ForDialog(DialogImage which) const
{
    switch (which) {
    case DialogImage::Server: return Decode("server");
    case DialogImage::Authentication: return Decode("auth");
    case DialogImage::Profiles: return Decode("profiles");
    case DialogImage::Locale: return Decode("locale");
    case DialogImage::Proxy: return Decode("proxy");
    }
    // Reached only by a value outside the enumeration.
    return wxImage();
}

wxIconBundle AgentImages::AppIcons() const
{
    wxIconBundle bundle;
    // Each size is decoded anew on every call.
    for (const char* name : {"app-16", "app-32", "app-48", "app-64", "app-128"}) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(Decode(name)));
        bundle.AddIcon(icon);
    }
    return bundle;
}
