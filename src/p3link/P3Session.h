#pragma once
// The P3 session frame shared by the import, "Save" and "Save to Primavera":
// create the session object, sign in when P3 reports no current user, do
// the work, and on every way out sign out and drop the session.
//
// Usage:
//     runWithSession(link.session, SignInVariant::DialogCancelSkips, link.credentials,
//                    &prompt, [&](const P3Object& session) { ... session.call(member::OpenProject, ...) ... });

#include "p3link/P3Object.h"

#include <QString>

#include <optional>
#include <type_traits>

namespace orvane::p3link {

// The remembered P3 credentials. Owned by the main window (FP3User,
// FP3Password) and passed by reference; sign-in replaces both with the
// upper-cased entries when the login dialog is confirmed.
struct P3Credentials {
    QString user;
    QString password;
};

// Upper-cases the ASCII letters a to z only; every other character stays.
QString upperCaseAscii(const QString& text);

// How the login dialog reaches the session code. The window shows TLoginDlg;
// orvane-batch answers without a window.
class LoginPrompt {
public:
    virtual ~LoginPrompt() = default;
    // Shows the login dialog filled with the remembered credentials. Returns
    // the entries as typed on OK, nullopt on Cancel.
    virtual std::optional<P3Credentials> ask(const P3Credentials& remembered) = 0;
};

// A prompt without a window: given credentials act as the dialog's OK, none
// as its Cancel.
class FixedLoginPrompt : public LoginPrompt {
public:
    explicit FixedLoginPrompt(std::optional<P3Credentials> answer) : m_answer(std::move(answer)) {}
    std::optional<P3Credentials> ask(const P3Credentials&) override { return m_answer; }

private:
    std::optional<P3Credentials> m_answer;
};

enum class SignInVariant {
    DialogCancelSkips,   // the import: Cancel goes on without signing in
    DialogCancelSignsIn, // "Save to Primavera": Cancel signs in with the remembered values
    NoDialog,            // "Save": signs in with the remembered values at once
};

// --- the steps, for callers that need them one by one --------------------

// `session` holds the P3 session object during one operation and nothing
// otherwise; its owner (the main window, an orvane-batch command) passes it
// to these steps.

// Drops what `session` held and creates a new session object in it. When it
// cannot be created, `session` stays empty and AutomationError says that P3
// cannot be reached, with the creation error's text.
void openSession(P3Object& session);
// True when the session reports a current user (any value but empty, null
// or a null object; an empty text counts as a user).
bool sessionHasUser(const P3Object& session);
// Login with the credentials and flag false; on any error, Login again with
// flag true, whose error is not caught.
void signInAttempt(const P3Object& session, const P3Credentials& credentials);
// Runs the variant's sign-in. A dialog variant without a prompt behaves as
// if the dialog were cancelled.
void signIn(const P3Object& session, SignInVariant variant, P3Credentials& credentials, LoginPrompt* prompt);
// Logout, then drop the session. Does nothing when `session` is empty (the
// object was never created). When Logout throws, `session` keeps the object
// and the error propagates.
void closeSession(P3Object& session);

// Guard for the close step: close() runs it once; when the guard is left
// without close() (an error is on its way out) the destructor runs it and
// lets that error win over a Logout failure.
class SessionScope {
public:
    explicit SessionScope(P3Object& session) : m_session(session) {}
    SessionScope(const SessionScope&) = delete;
    SessionScope& operator=(const SessionScope&) = delete;
    ~SessionScope();

    // Opens the session and signs in when P3 reports no current user.
    void open(SignInVariant variant, P3Credentials& credentials, LoginPrompt* prompt);
    // Signs out and drops the session, once. Throws Logout's error.
    void close();

private:
    P3Object& m_session;
    bool m_closePending = false;
};

// The whole frame, in `session`: open and sign in, run work(session) (or
// work() when it takes no session), then close on every way out. The error
// reported is the one that ended the operation, or Logout's error when
// signing out fails too.
template <class Work>
void runWithSession(P3Object& session, SignInVariant variant, P3Credentials& credentials, LoginPrompt* prompt,
                    Work&& work)
{
    SessionScope scope(session);
    try {
        scope.open(variant, credentials, prompt);
        if constexpr (std::is_invocable_v<Work, const P3Object&>)
            work(static_cast<const P3Object&>(session));
        else
            work();
    } catch (...) {
        scope.close(); // a Logout error thrown here replaces the first one
        throw;
    }
    scope.close();
}

} // namespace orvane::p3link
