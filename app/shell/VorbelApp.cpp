/*
 * Leaves closing down and message translation to CWinApp, and gives null for both the view and the
 * application object.
 */
#include "app/shell/VorbelApp.h"

BEGIN_MESSAGE_MAP(CVorbelApp, CWinApp)
END_MESSAGE_MAP()

CVorbelApp::CVorbelApp() = default;
CVorbelApp::~CVorbelApp() = default;

// FALSE makes the framework leave without entering the message loop.
BOOL CVorbelApp::InitInstance() { return FALSE; }
int CVorbelApp::ExitInstance() { return CWinApp::ExitInstance(); }
BOOL CVorbelApp::PreTranslateMessage(MSG* pMsg) { return CWinApp::PreTranslateMessage(pMsg); }
CVorbelView* CVorbelApp::FindMainView() { return nullptr; }
void CVorbelApp::NotifyTodoPageReloaded() {}
void CVorbelApp::OnAppAbout() {}
CVorbelApp* GetVorbelApp() { return nullptr; }
