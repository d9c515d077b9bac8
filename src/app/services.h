#pragma once

#include "settings/settings.h"

namespace corvalo {

class ContainerRunner;
class CredentialStore;
class FilePanels;
class Navigator;
class Notices;
class PreferencesStore;
class UrlOpener;

// The adapters that main() builds once and hands to the shell and the screens. Tests
// build the same set with temporary files and scripted stand-ins. Nothing here is
// owned: whoever builds the set keeps each adapter alive longer than every page.
struct Services
{
    Settings settings;
    PreferencesStore *preferences = nullptr;
    CredentialStore *credentials = nullptr;
    FilePanels *panels = nullptr;
    Notices *notices = nullptr;
    UrlOpener *urls = nullptr;
    ContainerRunner *runner = nullptr;
    Navigator *navigator = nullptr;
};

} // namespace corvalo
