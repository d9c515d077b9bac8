#pragma once

#include "core/settings/settings.h"

#include <memory>

namespace corvalo {

class ContainerRunner;
class ContainerUser;
class EngineChoice;
class SessionJobs;
class ToolImages;
class CredentialStore;
class DesktopNotifier;
class FilePanels;
class Navigator;
class Notices;
class PreferencesStore;
class UrlOpener;
class WorkRecord;
class Resumption;
struct AbsentAdapters;

// The adapters that main() builds once and hands to the shell and the screens. Tests
// build the same set with temporary files and scripted stand-ins. The adapters are not
// owned: whoever builds the set keeps each alive longer than every page. No member is
// ever null: until one is set, it points at a stand-in of the set's own that does
// nothing (or fails as the missing service would), so no caller checks for null.
struct Services
{
    Services();
    ~Services();
    Services(const Services &) = delete;
    Services &operator=(const Services &) = delete;

    // The stand-ins, for putting one back (a test of a missing store, say).
    AbsentAdapters &absent() { return *m_absent; }

private:
    std::unique_ptr<AbsentAdapters> m_absent; // first: the members below point into it

public:
    Settings settings;
    PreferencesStore *preferences;
    CredentialStore *credentials;
    FilePanels *panels;
    Notices *notices;
    DesktopNotifier *notifier;
    UrlOpener *urls;
    // The rooms of a job (see JobSpine): the runner of `docker` clients, the tools'
    // images, the containers' user, and the jobs of the session.
    ContainerRunner *runner;
    ToolImages *images;
    ContainerUser *containerUser;
    SessionJobs *jobs;
    // The engine the tools run on and its path mappings (see EngineChoice).
    EngineChoice *engine;
    // The record of every job of every session (see WorkRecord); the stand-in keeps
    // nothing.
    WorkRecord *record;
    // The earlier session's unfinished work, offered to go on (see Resumption).
    Resumption *resumption;
    Navigator *navigator;
};

} // namespace corvalo
