#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

// Keeps the program to one running copy per user. The first copy listens on a local socket in
// the abstract namespace (nothing is left behind when a process dies); a later copy finds the
// name taken, asks the running copy to show its window, and exits.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { First, Second };

    explicit SingleInstance(QString name = DefaultName(), QObject* parent = nullptr);

    // "Vestrel-<uid>": one rendezvous per user.
    static QString DefaultName();

    // Claims the name. Second when another live process holds it; First otherwise, including
    // when no server can be created at all (the program then runs unguarded).
    Role Acquire();

    // Called on the window thread when another copy asks the running one to show itself.
    void SetShowHandler(std::function<void()> handler) { showHandler_ = std::move(handler); }

    // From a second copy: sends the show request and waits briefly for the running copy's
    // answer. True when it was answered. Never shows anything itself.
    static bool RequestShow(const QString& name, int timeoutMs);

private:
    void OnNewConnection();

    QString name_;
    QLocalServer* server_ = nullptr;
    std::function<void()> showHandler_;
};
