// SPDX-License-Identifier: MIT
// The connection dialog: server, authentication, language and proxy, and the named profiles.
// The rules live in ConnectState; this class moves values between it and the controls and
// answers the user.
#pragma once

#include "ui/connect/ConnectState.h"

#include <wx/dialog.h>

#include <functional>

class AuthenticationChoicebook;
class WrapPanel;
class wxBookCtrlEvent;
class wxBoxSizer;
class wxButton;
class wxChoice;
class wxListBox;
class wxNotebook;
class wxRadioButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

class ConnectDialog : public wxDialog {
public:
    enum Page { kConnectionPage = 0, kProfilesPage = 1, kAdvancedPage = 2 };

    ConnectDialog();
    ~ConnectDialog() override;

    // Takes the connection options of the command line; false means the agent must not connect.
    [[nodiscard]] bool ApplyOptions(const AgentOptions& options);
    // Applies the parameters without showing the dialog when they are complete enough.
    [[nodiscard]] bool TryAutoConnect();
    // The password of `previous` goes back into the form when the form shows its server and
    // user: a run that failed for want of the server does not make the user type it again.
    void KeepPassword(const ConnectionParameters& previous);

    virtual bool ApplyParameters(const ProfileRecord& record);
    virtual void SaveProfiles();
    virtual void InitValues();

    bool Validate() override;
    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    bool Layout() override;

    // Loads a stored language number into the running agent; true when it was loaded. Without
    // one (a dialog outside the agent) no language is loaded.
    using LanguageLoader = std::function<bool(int)>;
    void SetLanguageLoader(LanguageLoader loader) { languageLoader = std::move(loader); }

    ConnectState& State() { return state; }
    const ConnectState& State() const { return state; }

protected:
    // The Connection page with the focus on the first empty field, then the message.
    void WrongParameters(const wxString& message);
    void FocusFirstEmptyField();
    void SetInitialFocus();
    // Loads the chosen language through the language loader; a language that cannot be loaded
    // leaves the texts as they are, so this never stops connecting.
    bool LoadLanguage(int32_t languageId);

    ConnectState state;

private:
    // Layout, one part each.
    void CreateLayout();
    wxBoxSizer* CreateConnectionPage();
    wxBoxSizer* CreateProfilesPage();
    wxBoxSizer* CreateAdvancedPage();
    wxStaticBitmap* CreateIcon(wxWindow* parent, int which);
    void BindEvents();
    void RepositionIcon();

    void RefreshProfileButtons();
    void RefreshProxyControls();
    void SuggestService(bool onlyWhenEmpty);
    void SelectLanguageItem();
    int32_t SelectedLanguage() const;
    int SelectedProfile() const;
    void Persist();
    [[nodiscard]] bool ConfirmOverwrite(const wxString& name, bool& askAgain);
    void ShowPage(Page page);

    void OnConnect(wxCommandEvent& event);
    void OnNew(wxCommandEvent& event);
    void OnLoad(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnProfileSelected(wxCommandEvent& event);
    void OnProfileKey(wxKeyEvent& event);
    void OnProfileFocus(wxFocusEvent& event);
    void OnProfileFocusLost(wxFocusEvent& event);
    void OnServerText(wxCommandEvent& event);
    void OnAuthenticationPage(wxBookCtrlEvent& event);
    void OnProxyRadio(wxCommandEvent& event);
    void OnNotebookPage(wxBookCtrlEvent& event);
    void LoadSelectedProfile();

    wxNotebook* notebook = nullptr;
    wxListBox* profileList = nullptr;
    wxButton* newButton = nullptr;
    wxButton* loadButton = nullptr;
    wxButton* deleteButton = nullptr;
    wxButton* saveButton = nullptr;
    wxButton* connectButton = nullptr;
    wxStaticText* summary = nullptr;
    wxTextCtrl* serverField = nullptr;
    wxChoice* authChoice = nullptr;
    AuthenticationChoicebook* authBook = nullptr;
    wxTextCtrl* loginField = nullptr;
    wxTextCtrl* passwordField = nullptr;
    wxTextCtrl* serviceField = nullptr;
    wxWindow* loginPage = nullptr;
    wxWindow* kerberosPage = nullptr;
    WrapPanel* connectionPage = nullptr;
    WrapPanel* profilesPage = nullptr;
    WrapPanel* advancedPage = nullptr;
    wxRadioButton* proxyNone = nullptr;
    wxRadioButton* proxyAuto = nullptr;
    wxRadioButton* proxyManual = nullptr;
    wxTextCtrl* proxyField = nullptr;
    wxChoice* languageChoice = nullptr;
    wxStaticBitmap* authIcon = nullptr;
    bool transferring = false;
    LanguageLoader languageLoader;
};
