// SPDX-License-Identifier: MIT
#include "ui/connect/ConnectDialog.h"

#include "base/Log.h"
#include "ui/MessageBox.h"
#include "base/ProductIdentity.h"
#include "net/HostPort.h"
#include "net/ProxyChoiceRules.h"
#include "settings/Languages.h"
#include "ui/AgentImages.h"
#include "ui/connect/AuthenticationChoicebook.h"
#include "ui/connect/FieldsSizer.h"
#include "ui/connect/IntClientData.h"
#include "ui/connect/SensitiveValidator.h"
#include "ui/connect/WrapPanel.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/valtext.h>

namespace {

// Prefix of the suggested Kerberos service, joined to the server's host with "@" in
// SuggestService.
constexpr char kServiceName[] = "corvane";
constexpr int kBorder = 5;
// The wrap widths and the list height are in device-independent pixels and go through FromDIP
// where used; kFieldWidth is passed unscaled.
constexpr int kServerTextWrap = 200;
constexpr int kProfilesTextWrap = 310;
constexpr int kFieldWidth = 220;
constexpr int kProfileListHeight = 110;
// How long, in milliseconds, the proxy lookup of Auto mode may take on each refresh of the proxy
// controls.
constexpr unsigned kDiscoveryTimeoutMs = 500;
// The untranslated placeholder; RefreshProxyControls checks for it and for its translation when
// the field is switched to Manual.
constexpr char kProxyNoneShown[] = "None";

// A language offered in the list: its label as UTF-8 and the StoredLanguage id kept as the item's
// client data.
struct LanguageItem {
    const char* label;
    int32_t id;
};

// Each language under its own name, as desktop language pickers show them: whoever cannot read
// the current language still finds theirs. Only "Default" is translated.
const LanguageItem kLanguageItems[] = {
    {"English", StoredLanguage::kEnglish},
    {"Fran\u00e7ais", StoredLanguage::kFrench},
    {"Deutsch", StoredLanguage::kGerman},
    {"Nederlands", StoredLanguage::kDutch},
};

// Gives an empty bitmap when no AgentImages instance exists, so the dialog can be built without
// images.
wxBitmap DialogBitmap(AgentImages::DialogImage which)
{
    AgentImages* images = AgentImages::Get();
    return images != nullptr ? wxBitmap(images->ForDialog(which)) : wxBitmap();
}

// Every text field gets the same width and a name; the control keeps its own copy of the
// validator.
wxTextCtrl* NamedField(wxWindow* parent, const char* name, long style, const wxValidator& validator)
{
    return new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(kFieldWidth, -1), style,
                          validator, name);
}

}  // namespace

ConnectDialog::ConnectDialog()
    : wxDialog(nullptr, wxID_ANY, _("Connect to server"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    // Makes Validate and the data transfers reach the fields nested in the notebook pages and
    // static boxes, not only the dialog's direct children.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_VALIDATE_RECURSIVELY);
    if (AgentImages* images = AgentImages::Get())
        SetIcons(images->AppIcons());
    // The controls must exist before BindEvents binds handlers to them.
    CreateLayout();
    BindEvents();
}

// Focus moves while the children are destroyed, after this part of the object has gone.
ConnectDialog::~ConnectDialog()
{
    // Without this the focus-lost handler would call SetDefaultItem on the partly destroyed
    // dialog.
    profileList->Unbind(wxEVT_SET_FOCUS, &ConnectDialog::OnProfileFocus, this);
    profileList->Unbind(wxEVT_KILL_FOCUS, &ConnectDialog::OnProfileFocusLost, this);
}

// ---- layout

void ConnectDialog::CreateLayout()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The banner is left out when no images are loaded.
    if (AgentImages* images = AgentImages::Get())
        column->Add(new wxStaticBitmap(this, wxID_ANY, wxBitmap(images->Logo()), wxDefaultPosition, wxDefaultSize, 0,
                                       "banner"),
                    0, wxALIGN_CENTER);
    notebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "notebook");
    // Only the connection page gets a callback: it holds the authentication icon, which
    // RepositionIcon places by hand.
    connectionPage = new WrapPanel(notebook, [this] { RepositionIcon(); });
    profilesPage = new WrapPanel(notebook, nullptr);
    advancedPage = new WrapPanel(notebook, nullptr);
    // The pages exist before their sizers are built because the Create functions parent their
    // static boxes to connectionPage, profilesPage and advancedPage.
    connectionPage->SetSizer(CreateConnectionPage());
    profilesPage->SetSizer(CreateProfilesPage());
    advancedPage->SetSizer(CreateAdvancedPage());
    // ShowPage and OnNotebookPage pick pages by index through the Page constants, so this order
    // has to agree with them.
    notebook->AddPage(connectionPage, _("Connection"));
    notebook->AddPage(profilesPage, _("Profiles"));
    notebook->AddPage(advancedPage, _("Advanced"));
    column->Add(notebook, 1, wxEXPAND | wxALL, kBorder);

    auto* buttons = new wxStdDialogButtonSizer;
    // The button has the OK id, but its click is handled by OnConnect, bound in BindEvents.
    connectButton = new wxButton(this, wxID_OK, _("C&onnect"), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, "connect");
    buttons->AddButton(connectButton);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("Cancel")));
    buttons->Realize();
    // Enter presses Connect, except while the profile list has the focus.
    connectButton->SetDefault();
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    SetSizerAndFit(column);
    // The fitted size becomes the minimum: the dialog can grow but never shrink below its
    // contents.
    SetMinSize(GetSize());
    CentreOnScreen();
}

wxStaticBitmap* ConnectDialog::CreateIcon(wxWindow* parent, int which)
{
    // The int is cast back to the image enum, so the values passed in must be DialogImage values.
    return new wxStaticBitmap(parent, wxID_ANY, DialogBitmap(static_cast<AgentImages::DialogImage>(which)));
}

wxBoxSizer* ConnectDialog::CreateConnectionPage()
{
    auto* page = new wxBoxSizer(wxVERTICAL);

    auto* serverBox = new wxStaticBoxSizer(wxHORIZONTAL, connectionPage, _("Server"));
    wxStaticBox* serverFrame = serverBox->GetStaticBox();
    serverBox->Add(CreateIcon(serverFrame, static_cast<int>(AgentImages::DialogImage::Server)), 0, wxALL, kBorder);
    auto* serverColumn = new wxBoxSizer(wxVERTICAL);
    auto* serverText =
        new wxStaticText(serverFrame, wxID_ANY, wxString::Format(_("Enter the name or IP address of the %s server."), kProductName));
    serverText->Wrap(FromDIP(kServerTextWrap));
    serverColumn->Add(serverText, 0, wxBOTTOM, kBorder);
    // The validators bind each field to a member of state.current; TransferDataToWindow and
    // TransferDataFromWindow move values between them.
    serverField = NamedField(serverFrame, "server", 0, wxTextValidator(wxFILTER_NONE, &state.current.server));
    serverColumn->Add(serverField, 0, wxEXPAND);
    serverBox->Add(serverColumn, 1, wxEXPAND | wxALL, kBorder);
    page->Add(serverBox, 0, wxEXPAND | wxALL, kBorder);

    auto* authBox = new wxStaticBoxSizer(wxHORIZONTAL, connectionPage, _("Authentication"));
    wxStaticBox* authFrame = authBox->GetStaticBox();
    // Kept as a member so RepositionIcon can move it level with the choice.
    authIcon = CreateIcon(authFrame, static_cast<int>(AgentImages::DialogImage::Authentication));
    authBox->Add(authIcon, 0, wxALL, kBorder);
    auto* authColumn = new wxBoxSizer(wxVERTICAL);
    authChoice = new wxChoice(authFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, "authentication");
    // The items follow the book's page order, login first and Kerberos second, since
    // TransferDataToWindow maps the Kerberos form to index 1 for both.
    authChoice->Append(_("Login / Password"));
    authChoice->Append(_("Kerberos (SSO)"));
    authChoice->SetSelection(0);
    authColumn->Add(authChoice, 0, wxEXPAND | wxBOTTOM, kBorder);
    // The book takes authChoice as its selector and keeps it in step with its pages.
    authBook = new AuthenticationChoicebook(authFrame, authChoice);

    auto* login = new wxPanel(authBook);
    auto* loginRows = new FieldsSizer;
    loginField = NamedField(login, "login", 0, wxTextValidator(wxFILTER_NONE, &state.current.user));
    // The password goes through SensitiveValidator into the state's password, which
    // TransferDataFromWindow wipes before each read.
    passwordField = NamedField(login, "password", wxTE_PASSWORD, SensitiveValidator(state.current.password));
    loginRows->AddRow(new wxStaticText(login, wxID_ANY, _("Login name")), loginField);
    loginRows->AddRow(new wxStaticText(login, wxID_ANY, _("Password")), passwordField);
    login->SetSizer(loginRows);
    loginPage = login;

    auto* kerberos = new wxPanel(authBook);
    auto* kerberosRows = new FieldsSizer;
    serviceField = NamedField(kerberos, "service", 0, wxTextValidator(wxFILTER_NONE, &state.current.service));
    kerberosRows->AddRow(new wxStaticText(kerberos, wxID_ANY, _("Service")), serviceField);
    kerberos->SetSizer(kerberosRows);
    kerberosPage = kerberos;

    // Same order as the choice's items, which select these pages by index.
    authBook->AddPage(loginPage, _("Login / Password"));
    authBook->AddPage(kerberosPage, _("Kerberos (SSO)"));
    authColumn->Add(authBook, 1, wxEXPAND);
    authBox->Add(authColumn, 1, wxEXPAND | wxALL, kBorder);
    // Proportion 1 lets the authentication box take the page's spare height.
    page->Add(authBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    return page;
}

wxBoxSizer* ConnectDialog::CreateProfilesPage()
{
    auto* page = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, profilesPage, _("Profiles"));
    wxStaticBox* frame = box->GetStaticBox();
    box->Add(CreateIcon(frame, static_cast<int>(AgentImages::DialogImage::Profiles)), 0, wxALL, kBorder);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(
        frame, wxID_ANY,
        _("Profiles can be used to manage connections to different servers or using different parameters."));
    text->Wrap(FromDIP(kProfilesTextWrap));
    column->Add(text, 0, wxBOTTOM, kBorder);

    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    // Single selection: SelectedProfile and the buttons work on one profile at a time.
    profileList = new wxListBox(frame, wxID_ANY, wxDefaultPosition, wxSize(-1, FromDIP(kProfileListHeight)), 0,
                                nullptr, wxLB_SINGLE, wxDefaultValidator, "profiles");
    listRow->Add(profileList, 1, wxEXPAND | wxRIGHT, kBorder);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    newButton = new wxButton(frame, wxID_ANY, _("&New"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "new");
    loadButton = new wxButton(frame, wxID_ANY, _("&Load"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "load");
    deleteButton = new wxButton(frame, wxID_ANY, _("&Delete"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "delete");
    saveButton = new wxButton(frame, wxID_ANY, _("&Save"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "save");
    // The buttons stack in one column beside the list, all as wide as the widest.
    for (wxButton* button : {newButton, loadButton, deleteButton, saveButton})
        buttons->Add(button, 0, wxEXPAND | wxBOTTOM, kBorder);
    listRow->Add(buttons, 0);
    column->Add(listRow, 1, wxEXPAND | wxBOTTOM, kBorder);
    // Three lines of summary keep their room even while no profile is selected; a long line
    // is shortened rather than wrapped into a fourth one.
    summary = new wxStaticText(frame, wxID_ANY, "\n\n", wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END, "summary");
    // The summary spans the column's width so ellipsizing cuts a line at the column's edge.
    column->Add(summary, 0, wxEXPAND);
    box->Add(column, 1, wxEXPAND | wxALL, kBorder);
    page->Add(box, 1, wxEXPAND | wxALL, kBorder);
    return page;
}

wxBoxSizer* ConnectDialog::CreateAdvancedPage()
{
    auto* page = new wxBoxSizer(wxVERTICAL);

    auto* localeBox = new wxStaticBoxSizer(wxHORIZONTAL, advancedPage, _("Locale"));
    wxStaticBox* localeFrame = localeBox->GetStaticBox();
    localeBox->Add(CreateIcon(localeFrame, static_cast<int>(AgentImages::DialogImage::Locale)), 0, wxALL, kBorder);
    languageChoice = new wxChoice(localeFrame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                  wxDefaultValidator, "language");
    // "Default" comes first and carries kSystem; the choice owns the client data and deletes it
    // with its items.
    languageChoice->Append(_("Default"), new IntClientData(StoredLanguage::kSystem));
    for (const LanguageItem& item : kLanguageItems)
        languageChoice->Append(wxString::FromUTF8(item.label), new IntClientData(item.id));
    auto* rows = new FieldsSizer;
    rows->AddRow(new wxStaticText(localeFrame, wxID_ANY, _("Language")), languageChoice);
    localeBox->Add(rows, 1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    page->Add(localeBox, 0, wxEXPAND | wxALL, kBorder);

    auto* proxyBox = new wxStaticBoxSizer(wxHORIZONTAL, advancedPage, _("Proxy"));
    wxStaticBox* proxyFrame = proxyBox->GetStaticBox();
    proxyBox->Add(CreateIcon(proxyFrame, static_cast<int>(AgentImages::DialogImage::Proxy)), 0, wxALL, kBorder);
    auto* proxyColumn = new wxBoxSizer(wxVERTICAL);
    // wxRB_GROUP on the first button makes the three a group, so checking one clears the others.
    proxyNone = new wxRadioButton(proxyFrame, wxID_ANY, _("None"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    proxyAuto = new wxRadioButton(proxyFrame, wxID_ANY, _("Auto"));
    proxyManual = new wxRadioButton(proxyFrame, wxID_ANY, _("Manual"));
    proxyNone->SetName("proxyNone");
    proxyAuto->SetName("proxyAuto");
    proxyManual->SetName("proxyManual");
    for (wxRadioButton* radio : {proxyNone, proxyAuto, proxyManual})
        proxyColumn->Add(radio, 0, wxBOTTOM, kBorder);
    // The field is bound to proxyText, but in Auto mode it shows the discovered proxy, which
    // TransferDataFromWindow drops again.
    proxyField = NamedField(proxyFrame, "proxy", 0, wxTextValidator(wxFILTER_NONE, &state.current.proxyText));
    proxyColumn->Add(proxyField, 0, wxEXPAND);
    proxyBox->Add(proxyColumn, 1, wxEXPAND | wxALL, kBorder);
    page->Add(proxyBox, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    return page;
}

void ConnectDialog::BindEvents()
{
    // Bound on the button itself: OnConnect does not skip the event, so the dialog's default OK
    // handling never sees the click.
    connectButton->Bind(wxEVT_BUTTON, &ConnectDialog::OnConnect, this);
    newButton->Bind(wxEVT_BUTTON, &ConnectDialog::OnNew, this);
    loadButton->Bind(wxEVT_BUTTON, &ConnectDialog::OnLoad, this);
    deleteButton->Bind(wxEVT_BUTTON, &ConnectDialog::OnDelete, this);
    saveButton->Bind(wxEVT_BUTTON, &ConnectDialog::OnSave, this);
    profileList->Bind(wxEVT_LISTBOX, &ConnectDialog::OnProfileSelected, this);
    // A double-click loads the profile just as the Load button does.
    profileList->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { LoadSelectedProfile(); });
    // Catches Enter in the list so it loads the selected profile.
    profileList->Bind(wxEVT_KEY_DOWN, &ConnectDialog::OnProfileKey, this);
    // The two focus handlers take the default button away while the list has the focus and give it
    // back when it leaves.
    profileList->Bind(wxEVT_SET_FOCUS, &ConnectDialog::OnProfileFocus, this);
    profileList->Bind(wxEVT_KILL_FOCUS, &ConnectDialog::OnProfileFocusLost, this);
    // Every edit of the server renews the suggested Kerberos service.
    serverField->Bind(wxEVT_TEXT, &ConnectDialog::OnServerText, this);
    // The book's own page-change handler skips the event, so this one runs after it.
    authBook->Bind(wxEVT_CHOICEBOOK_PAGE_CHANGED, &ConnectDialog::OnAuthenticationPage, this);
    for (wxRadioButton* radio : {proxyNone, proxyAuto, proxyManual})
        radio->Bind(wxEVT_RADIOBUTTON, &ConnectDialog::OnProxyRadio, this);
    // Entering the Advanced page refreshes the proxy field.
    notebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &ConnectDialog::OnNotebookPage, this);
}

// The sizers place the icon at their own position; RepositionIcon then moves it level with the
// choice.
bool ConnectDialog::Layout()
{
    const bool done = wxDialog::Layout();
    RepositionIcon();
    return done;
}

// The authentication icon sits level with the method's selector, whatever height the
// selected page gives the box.
void ConnectDialog::RepositionIcon()
{
    // The guard covers calls made before CreateConnectionPage has created both controls.
    if (authIcon == nullptr || authChoice == nullptr)
        return;
    const wxPoint iconAt = authIcon->GetPosition();
    // Example: a choice at y 10 and 24 tall has its middle at 22; a 32-pixel icon then gets top 22
    // - 16 = 6, and never less than 0.
    const int choiceMiddle = authChoice->GetPosition().y + authChoice->GetSize().GetHeight() / 2;
    const int top = std::max(0, choiceMiddle - authIcon->GetSize().GetHeight() / 2);
    // Moving only on a change keeps repeated Layout calls from touching the icon needlessly.
    if (iconAt.y != top)
        authIcon->Move(iconAt.x, top);
}

// ---- start

void ConnectDialog::InitValues()
{
    // The transfer comes first: SetInitialFocus reads the filled profile list and the field
    // values.
    TransferDataToWindow();
    SetInitialFocus();
}

bool ConnectDialog::ApplyOptions(const AgentOptions& options)
{
    // Filled by state.ApplyOptions with the fields the options fix.
    FieldLocks locks;
    const bool proceed = state.ApplyOptions(options, locks);
    // Errors and notices are shown before anything else, whether or not the dialog goes on.
    if (!state.optionError.empty())
        ShowErrorBox(state.optionError);
    if (!state.linkNotice.empty())
        ShowMessageBox(state.linkNotice, kProductName, wxOK | wxICON_WARNING, nullptr);
    // A locked selection disables the list and all four profile buttons; RefreshProfileButtons
    // keeps Load, Delete and Save off on later refreshes.
    if (state.lockSelection) {
        for (wxWindow* control : std::initializer_list<wxWindow*>{profileList, newButton, loadButton, deleteButton, saveButton})
            control->Disable();
    }
    // The fields take the values the options set before the locked ones are disabled.
    TransferDataToWindow();
    if (locks.server)
        serverField->Disable();
    if (locks.service)
        serviceField->Disable();
    if (locks.login)
        loginField->Disable();
    if (locks.proxy) {
        for (wxWindow* control : std::initializer_list<wxWindow*>{proxyNone, proxyAuto, proxyManual, proxyField})
            control->Disable();
    }
    // When the options say not to go on, the fields are filled and locked but the focus is not
    // set.
    if (!proceed)
        return false;
    SetInitialFocus();
    return true;
}

void ConnectDialog::KeepPassword(const ConnectionParameters& previous)
{
    // Only a non-empty password of password authentication is carried over, and only to the same
    // server and user.
    if (previous.auth != AuthMethod::Password || previous.password.IsEmpty())
        return;
    if (state.current.server != previous.server || state.current.user != previous.user)
        return;
    state.current.password.Assign(previous.password, true);
    // The field shows the kept password at once.
    TransferDataToWindow();
}

bool ConnectDialog::TryAutoConnect()
{
    if (!state.autoConnect)
        return false;
    // Short-circuits at the first failure; Validate may show a message. Unlike OnConnect it
    // neither saves the profiles nor ends the dialog.
    return TransferDataToWindow() && Validate() && TransferDataFromWindow() && LoadLanguage(state.languageId) &&
           ApplyParameters(state.current);
}

bool ConnectDialog::ApplyParameters(const ProfileRecord&)
{
    // The base never accepts a record; AgentConnectDialog overrides this to build the parameters.
    return false;
}

// No store in the base: Persist still refreshes the buttons.
void ConnectDialog::SaveProfiles() {}

bool ConnectDialog::LoadLanguage(int32_t languageId)
{
    // Without a loader the current language stays and the connection goes on.
    if (!languageLoader)
        return true;
    // A language that fails to load is only logged; the result is true in every case, so the
    // connection is never stopped by it.
    if (!languageLoader(static_cast<int>(languageId)))
        LogPrintf("language %d not loaded", static_cast<int>(languageId));
    return true;
}

void ConnectDialog::SetInitialFocus()
{
    // With two or more profiles and an unlocked list, the choice of profile comes first; with zero
    // or one the connection page opens.
    if (profileList->GetCount() > 1 && profileList->IsEnabled()) {
        ShowPage(kProfilesPage);
        profileList->SetFocus();
        return;
    }
    ShowPage(kConnectionPage);
    FocusFirstEmptyField();
}

void ConnectDialog::FocusFirstEmptyField()
{
    // Reads the controls, not the state, so values just typed count; ConnectState decides the
    // order of the fields.
    switch (ConnectState::FirstEmptyField(serverField->GetValue(), loginField->GetValue(), passwordField->GetValue(),
                                          serviceField->GetValue())) {
    case ConnectField::Server:
        serverField->SetFocus();
        break;
    case ConnectField::Login:
        loginField->SetFocus();
        break;
    case ConnectField::Password:
        passwordField->SetFocus();
        break;
    case ConnectField::Service:
        serviceField->SetFocus();
        break;
    // With every field filled the focus stays where it is.
    case ConnectField::None:
        break;
    }
}

void ConnectDialog::ShowPage(Page page)
{
    // Skipping an unchanged page avoids a page-change event and, on the Advanced page, a proxy
    // lookup.
    if (notebook->GetSelection() != page)
        notebook->SetSelection(page);
}

void ConnectDialog::WrongParameters(const wxString& message)
{
    // The connection page comes up with the focus on its first empty field before the warning is
    // shown.
    ShowPage(kConnectionPage);
    FocusFirstEmptyField();
    ShowMessageBox(message, _("Wrong connection parameters"), wxOK | wxICON_WARNING, this);
}

// ---- data transfer

bool ConnectDialog::TransferDataToWindow()
{
    // While set, SuggestService does nothing, so filling the server field cannot replace the
    // stored service with a suggestion.
    transferring = true;
    // ChangeSelection sends no page-change event, so OnAuthenticationPage is not triggered.
    authBook->ChangeSelection(state.current.IsKerberosForm() ? 1 : 0);
    // The choice follows the book, since ChangeSelection does not update it.
    authChoice->SetSelection(authBook->GetSelection());
    const bool done = wxDialog::TransferDataToWindow();
    // The radio buttons have no validators and are set by hand from the mode.
    proxyNone->SetValue(state.current.proxyMode == ProxyMode::None);
    proxyAuto->SetValue(state.current.proxyMode == ProxyMode::Automatic);
    proxyManual->SetValue(state.current.proxyMode == ProxyMode::Manual);
    // The list is rebuilt from state.profiles each time, so list indices match the state's.
    profileList->Clear();
    for (const ProfileRecord& profile : state.profiles)
        profileList->Append(profile.name);
    // A current name that no profile has leaves nothing selected.
    const int selected = state.FindProfile(state.current.name);
    if (selected >= 0)
        profileList->SetSelection(selected);
    // The buttons and the summary follow the new selection.
    RefreshProfileButtons();
    SelectLanguageItem();
    transferring = false;
    return done;
}

bool ConnectDialog::TransferDataFromWindow()
{
    // Only the selected authentication page gives its fields back, so the other method's values
    // are cleared here instead of keeping old ones.
    state.current.user.clear();
    state.current.password.Wipe();
    state.current.service.clear();
    // On failure the cleared values stay cleared.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // What Validate let through is a server; a URL pasted into the field becomes its server.
    wxString server;
    // A server that does not normalise is kept, trimmed at both ends.
    if (NormalizeServerName(state.current.server, server))
        state.current.server = server;
    else
        state.current.server.Trim(true).Trim(false);
    // The mode is Automatic unless None or Manual is checked, including when no button is checked.
    if (proxyNone->GetValue())
        state.current.proxyMode = ProxyMode::None;
    else if (proxyManual->GetValue())
        state.current.proxyMode = ProxyMode::Manual;
    else
        state.current.proxyMode = ProxyMode::Automatic;
    // The field shows the discovered proxy in automatic mode; only a manual proxy is a value.
    if (state.current.proxyMode != ProxyMode::Manual)
        state.current.proxyText.clear();
    else
        (void)state.SeparateProxyCredentials(nullptr);  // Validate has told the user what is wrong
    // A stored language the list does not offer selects nothing: it stays as it was stored.
    const int32_t selected = SelectedLanguage();
    // kNoLanguage means no item is selected.
    if (selected != ConnectState::kNoLanguage)
        state.languageId = selected;
    return true;
}

bool ConnectDialog::Validate()
{
    // The validators' own checks come first.
    if (!wxDialog::Validate())
        return false;
    // The service field is on screen only while the Kerberos page is selected, so a service is
    // required only for Kerberos.
    if (serviceField->IsShownOnScreen() && serviceField->GetValue().empty()) {
        ShowMessageBox(_("Service not specified (usually user@example.com)"), _("Kerberos Service"),
                       wxOK | wxICON_WARNING, this);
        return false;
    }
    wxString reason;
    wxString server;
    // Checked here only; the normalised name is thrown away and TransferDataFromWindow normalises
    // again.
    if (!NormalizeServerName(serverField->GetValue(), server, &reason)) {
        ShowPage(kConnectionPage);
        serverField->SetFocus();
        ShowMessageBox(_("Invalid server name: ") + reason, _("Wrong connection parameters"), wxOK | wxICON_WARNING,
                       this);
        return false;
    }
    // The proxy address is checked only in Manual mode.
    if (proxyManual->GetValue() && !CheckProxyHostPort(proxyField->GetValue(), &reason)) {
        ShowMessageBox(_("Invalid proxy server: ") + reason, _("Message"), wxOK | wxCENTRE, this);
        return false;
    }
    return true;
}

void ConnectDialog::SelectLanguageItem()
{
    // Nothing is selected first, so a stored id that no item carries leaves the choice empty and
    // TransferDataFromWindow keeps that id.
    languageChoice->SetSelection(wxNOT_FOUND);
    for (unsigned i = 0; i < languageChoice->GetCount(); ++i) {
        // Every item was added with IntClientData in CreateAdvancedPage, which this cast relies
        // on.
        auto* data = static_cast<IntClientData*>(languageChoice->GetClientObject(i));
        if (data->GetValue() == state.languageId)
            languageChoice->SetSelection(static_cast<int>(i));
    }
}

int32_t ConnectDialog::SelectedLanguage() const
{
    const int selected = languageChoice->GetSelection();
    if (selected == wxNOT_FOUND)
        return ConnectState::kNoLanguage;
    // The selected item's StoredLanguage id.
    return static_cast<IntClientData*>(languageChoice->GetClientObject(selected))->GetValue();
}

// ---- live refreshes

void ConnectDialog::RefreshProfileButtons()
{
    // -1 when nothing is selected or the list is longer than state.profiles.
    const int selected = SelectedProfile();
    // New is not touched here; only ApplyOptions disables it.
    const bool usable = selected >= 0 && !state.lockSelection;
    for (wxButton* button : {loadButton, deleteButton, saveButton})
        button->Enable(usable);
    // Without a selection the label keeps three empty lines so the layout does not jump.
    summary->SetLabel(selected >= 0 ? ConnectState::Summary(state.profiles[selected]) : wxString("\n\n"));
}

void ConnectDialog::RefreshProxyControls()
{
    // Editable only in Manual mode and only while the options have not locked the proxy.
    proxyField->Enable(proxyManual->GetValue() && proxyManual->IsEnabled());
    if (proxyAuto->GetValue()) {
        // The lookup uses the server field as typed, with blanks stripped, and waits at most
        // kDiscoveryTimeoutMs.
        const wxString found = DiscoverProxyFor(serverField->GetValue().Strip(wxString::both),
                                                               kDiscoveryTimeoutMs);
        // The address only: choosing Manual next keeps it, and the system's credentials stay out of sight.
        proxyField->ChangeValue(found.empty() ? wxString(_("None")) : found.AfterLast('@'));
    } else if (proxyNone->GetValue()) {
        // No proxy: the field is emptied.
        proxyField->ChangeValue(wxString());
    } else if (proxyManual->GetValue() &&
               (proxyField->GetValue() == kProxyNoneShown || proxyField->GetValue() == _("None"))) {
        // Only the "None" placeholder, in either language, is cleared; a discovered address stays
        // for editing.
        proxyField->ChangeValue(wxString());
    }
}

void ConnectDialog::SuggestService(bool onlyWhenEmpty)
{
    // Nothing happens while controls are filled or while the Kerberos page is hidden.
    if (transferring || !serviceField->IsShownOnScreen())
        return;
    // A page switch keeps a service already typed; a server edit replaces it every time.
    if (onlyWhenEmpty && !serviceField->GetValue().empty())
        return;
    // A service principal names the host alone: no KDC knows one with a port.
    serviceField->ChangeValue(wxString(kServiceName) + "@" + ServerHostName(serverField->GetValue()));
}

void ConnectDialog::OnServerText(wxCommandEvent& event)
{
    // False: the service follows every change of the server.
    SuggestService(false);
    // Skipped so the control's default text handling still runs.
    event.Skip();
}

void ConnectDialog::OnAuthenticationPage(wxBookCtrlEvent& event)
{
    // The page is on screen only once the book has shown it.
    CallAfter([this] { SuggestService(true); });
    // Skipped so the book goes on with its own handling.
    event.Skip();
}

void ConnectDialog::OnProxyRadio(wxCommandEvent&)
{
    // Every radio choice updates the proxy field's value and whether it can be edited.
    RefreshProxyControls();
}

void ConnectDialog::OnNotebookPage(wxBookCtrlEvent& event)
{
    // Refreshed on entering the page, so Auto mode shows the proxy for the server now in the
    // connection page.
    if (event.GetSelection() == kAdvancedPage)
        RefreshProxyControls();
    event.Skip();
}

// ---- profiles

int ConnectDialog::SelectedProfile() const
{
    const int selected = profileList->GetSelection();
    // The size check guards indexing into state.profiles if the list and the state differ.
    if (selected == wxNOT_FOUND || selected >= static_cast<int>(state.profiles.size()))
        return -1;
    return selected;
}

void ConnectDialog::Persist()
{
    // With dontPersist set, the profiles change only in memory; the buttons are refreshed either
    // way.
    if (!state.dontPersist)
        SaveProfiles();
    RefreshProfileButtons();
}

void ConnectDialog::OnProfileSelected(wxCommandEvent&)
{
    RefreshProfileButtons();
}

void ConnectDialog::OnProfileKey(wxKeyEvent& event)
{
    // Enter loads the profile and is not skipped, so it does not also reach a default button.
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        LoadSelectedProfile();
        return;
    }
    event.Skip();
}

void ConnectDialog::OnProfileFocus(wxFocusEvent& event)
{
    // Enter belongs to the list while it has the focus.
    SetDefaultItem(nullptr);
    // Skipped so the list still gets its own focus handling.
    event.Skip();
}

void ConnectDialog::OnProfileFocusLost(wxFocusEvent& event)
{
    // Connect is the default again once the list loses the focus.
    SetDefaultItem(connectButton);
    event.Skip();
}

void ConnectDialog::OnNew(wxCommandEvent&)
{
    // The new profile is made from the fields, so they are checked and read first.
    if (!Validate() || !TransferDataFromWindow())
        return;
    // The loop asks again only when the user answers No to overwriting an existing name.
    for (bool askAgain = true; askAgain;) {
        askAgain = false;
        // The current profile's name is offered as the default.
        wxTextEntryDialog ask(this, _("Enter new profile name"), _("Create new profile"), state.current.name,
                              wxOK | wxCANCEL | wxCENTRE);
        // Cancel or an empty name ends without any change.
        if (ask.ShowModal() != wxID_OK || ask.GetValue().empty())
            return;
        const wxString name = ask.GetValue();
        // When AddProfile refuses the name, ConfirmOverwrite decides: Yes replaces that profile
        // and leaves the loop, No asks for another name, Cancel gives up.
        if (state.AddProfile(name) || ConfirmOverwrite(name, askAgain))
            break;
        if (!askAgain)
            return;
    }
    // The list is rebuilt to show the new profile, then the profiles are saved.
    TransferDataToWindow();
    Persist();
}

bool ConnectDialog::ConfirmOverwrite(const wxString& name, bool& askAgain)
{
    const int answer =
        ShowMessageBox(wxString::Format(_("Profile with name '%s' already exists.\n\nDo you want to overwrite it?"), name),
                       _("Profile exists"), wxYES_NO | wxCANCEL | wxICON_WARNING, this);
    // Yes replaces the profile with that name by the current settings.
    if (answer == wxID_YES) {
        state.ReplaceProfile(state.FindProfile(name));
        return true;
    }
    // Only No asks again; Cancel and a closed box give up.
    askAgain = answer == wxID_NO;
    return false;
}

void ConnectDialog::OnLoad(wxCommandEvent&)
{
    LoadSelectedProfile();
}

void ConnectDialog::LoadSelectedProfile()
{
    const int selected = SelectedProfile();
    // A locked selection cannot load a profile, even by double-click or Enter.
    if (selected < 0 || state.lockSelection)
        return;
    // The profile becomes the current settings, is shown, saved, and the connection page opens at
    // its first empty field.
    state.current = state.profiles[selected];
    TransferDataToWindow();
    Persist();
    ShowPage(kConnectionPage);
    FocusFirstEmptyField();
}

void ConnectDialog::OnDelete(wxCommandEvent&)
{
    const int selected = SelectedProfile();
    if (selected < 0)
        return;
    // Nothing is deleted unless the user answers Yes.
    if (ShowMessageBox(wxString::Format(_("Delete profile %s?"), state.profiles[selected].name), _("Confirmation"),
                       wxYES_NO | wxICON_WARNING, this) != wxID_YES)
        return;
    state.RemoveProfile(selected);
    TransferDataToWindow();
    // The list is rebuilt without the profile and the profiles are saved.
    Persist();
}

void ConnectDialog::OnSave(wxCommandEvent&)
{
    const int selected = SelectedProfile();
    if (selected < 0)
        return;
    if (ShowMessageBox(wxString::Format(_("Save current settings in %s profile?"), state.profiles[selected].name),
                       _("Confirmation"), wxYES_NO | wxICON_WARNING, this) != wxID_YES)
        return;
    // The fields are read only after the user confirms; if reading fails nothing is saved.
    if (!TransferDataFromWindow())
        return;
    // The selected profile takes the current settings.
    state.ReplaceProfile(selected);
    Persist();
}

void ConnectDialog::OnConnect(wxCommandEvent&)
{
    // The same chain as TryAutoConnect; on any failure the dialog stays open.
    if (!Validate() || !TransferDataFromWindow() || !LoadLanguage(state.languageId) ||
        !ApplyParameters(state.current))
        return;
    // The profiles are saved before the dialog closes with OK.
    Persist();
    EndModal(wxID_OK);
}
