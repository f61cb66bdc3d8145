#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

class Control;
class SettingsPages;

// The operator's unsaved edits to the settings, as steps that undo and redo across pages.
// What changed in one turn of the event loop is one step (a click with all its option rules,
// an Import, a review's dropped ticks); typing on in the same field adds to its step. Only
// what follows a start counts: a read, a save or a file opened starts anew, and between a
// read's start and its end nothing counts.
class EditHistory : public QObject {
    Q_OBJECT
public:
    explicit EditHistory(SettingsPages& pages);

    // The pages as they stand are where undoing stops; steps count from now on.
    void start();
    // Nothing counts until the next start (a read is under way, or nothing was read).
    void stop();

    bool canUndo() const { return m_at > 0; }
    bool canRedo() const { return m_at + 1 < m_states.size(); }
    // Puts the pages back as they were before the last step (or again after it), runs the
    // option rules as the values are set, and returns the first control that changed.
    Control* undo();
    Control* redo();

    // Takes what changed since the last step as a step now, instead of at the end of the turn.
    void takeStep();

    // Puts the controls back as they were at the start, choices and flags first so that their
    // rules run before the rest is set; a step like any edit.
    void putBackAsStarted(const QList<Control*>& controls);

signals:
    // Whether there is something to undo or to redo may have changed.
    void changed();

private:
    // Every value of the settings' controls, in the order of the controls.
    using State = QList<QByteArray>;
    State current() const;
    // Puts the pages back to a state of the history and makes it the current one.
    Control* restore(int at);

    SettingsPages& m_pages;
    QList<Control*> m_controls;
    QList<State> m_states;
    int m_at = 0;
    bool m_on = false;
    bool m_restoring = false;
    // The one control the last step changed, while typing there may add to it.
    int m_typedInto = -1;
    QTimer m_pending;
};
