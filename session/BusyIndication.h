#pragma once
// The session shows that it waits for the database server through this hook,
// so the core needs no widgets: the desktop program installs an indication
// that sets the busy mouse cursor; without one nothing is shown.
class BusyIndication {
public:
    virtual ~BusyIndication() = default;
    // Remembers what is shown now and shows the busy state.
    virtual void begin() = 0;
    // Puts back what begin() remembered. Calls nest: every begin() gets one end().
    virtual void end() = 0;

    // The process-wide indication; nullptr removes it. The caller keeps ownership.
    static void install(BusyIndication* indication);
    static BusyIndication* installed();
};

// Shows the installed indication for its own lifetime, so every way out of a
// scope, error or not, restores the previous state.
class BusyScope {
public:
    BusyScope();
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyIndication* FIndication;
};
