/*
 * Keeps a list of snapshots of the settings' controls and an index into it, so that undo and redo
 * move the index and set the values of that snapshot again. A change in a control only starts a
 * zero-length timer; when it fires, takeStep compares the pages with the current snapshot and adds
 * a step or extends the last one. Values are matched to controls by position alone, so m_controls
 * must keep the order the constructor gives it. Changes are recorded only between start and stop.
 */
#include "app/edit_history.h"

#include "configuration/setting_names.h"
#include "settings/settings_pages.h"

namespace {

// Choices and flags come back first, so that their rules have run before the modes, the
// texts and the phone numbers they touch are put back over them.
int restoreOrder(const Control* control) {
    switch (control->kind()) {
        case Control::Kind::RadioGroup:
        case Control::Kind::CheckBox:
            return 0;
        case Control::Kind::RadioButton:
            return 1;
        default:
            return 2;
    }
}

QByteArray valueOf(const Control* control) {
    if (auto* edit = dynamic_cast<const Edit*>(control)) {
        return edit->text();
    }
    if (auto* flag = dynamic_cast<const CheckBox*>(control)) {
        return flag->checked() ? "1" : "0";
    }
    if (auto* mode = dynamic_cast<const RadioButton*>(control)) {
        return mode->checked() ? "1" : "0";
    }
    if (auto* choice = dynamic_cast<const RadioGroup*>(control)) {
        return QByteArray::number(choice->itemIndex());
    }
    // The phone grid: its numbers, by row.
    auto* grid = static_cast<const StringGrid*>(control);
    // The numbers become one text: rows 1 and 2 holding 100 and 200 give "100\n200". Row 0 holds
    // the headings and is left out, so a new heading text is no difference to takeStep.
    QList<QByteArray> numbers;
    for (int row = 1; row < grid->rowCount(); ++row) {
        numbers << grid->cell(2, row);
    }
    return numbers.join('\n');
}

void setValue(Control* control, const QByteArray& value) {
    if (auto* edit = dynamic_cast<Edit*>(control)) {
        edit->setText(value);
    } else if (auto* flag = dynamic_cast<CheckBox*>(control)) {
        flag->setChecked(value == "1");
    } else if (auto* mode = dynamic_cast<RadioButton*>(control)) {
        mode->setChecked(value == "1");
    } else if (auto* choice = dynamic_cast<RadioGroup*>(control)) {
        choice->setItemIndex(value.toInt());
    } else {
        auto* grid = static_cast<StringGrid*>(control);
        const QList<QByteArray> numbers = value.split('\n');
        // With fewer numbers than rows, the remaining rows keep what they hold; surplus numbers
        // are dropped.
        for (int row = 1; row < grid->rowCount() && row <= numbers.size(); ++row) {
            grid->setCell(2, row, numbers[row - 1]);
        }
    }
}

}  // namespace

EditHistory::EditHistory(SettingsPages& pages) : m_pages(pages) {
    for (const SettingInfo& info : settingNames()) {
        for (Control* control : settingControls(pages, info.name)) {
            // One control can come up for several settings. Held twice, it would count as two
            // changes in takeStep, and typing in it would never merge into one step.
            if (!m_controls.contains(control)) {
                m_controls << control;
            }
        }
    }
    // Stable, so that controls of equal rank stay in the order of the settings.
    std::stable_sort(m_controls.begin(), m_controls.end(),
                     [](Control* a, Control* b) { return restoreOrder(a) < restoreOrder(b); });
    m_pending.setSingleShot(true);
    m_pending.setInterval(0);
    connect(&m_pending, &QTimer::timeout, this, &EditHistory::takeStep);
    for (Control* control : m_controls) {
        connect(control->events(), &ControlEvents::changed, this, [this](Control::Aspect aspect) {
            if (m_on && !m_restoring &&
                (aspect == Control::Aspect::Text || aspect == Control::Aspect::Value)) {
                m_pending.start();
            }
        });
    }
    connect(static_cast<StringGridEvents*>(pages.SG_VoIP_Phone_number.events()),
            &StringGridEvents::cellChanged, this, [this] {
                if (m_on && !m_restoring) {
                    m_pending.start();
                }
            });
}

void EditHistory::start() {
    m_pending.stop();
    m_states = {current()};
    m_at = 0;
    m_typedInto = -1;
    m_on = true;
    emit changed();
}

void EditHistory::stop() {
    m_pending.stop();
    m_states.clear();
    m_at = 0;
    m_on = false;
    emit changed();
}

EditHistory::State EditHistory::current() const {
    State state;
    for (const Control* control : m_controls) {
        state << valueOf(control);
    }
    return state;
}

void EditHistory::takeStep() {
    m_pending.stop();
    if (!m_on) {
        return;
    }
    const State now = current();
    const State& last = m_states[m_at];
    if (now == last) {
        return;
    }
    // Stays -1 while nothing differs, holds the index of a single changed control, and ends at -2
    // for more: differences at 3 and 5 take it from -1 to 3 to -2.
    int only = -1;
    for (int i = 0; i < now.size(); ++i) {
        if (now[i] != last[i]) {
            only = only == -1 ? i : -2;
        }
    }
    // Typing "1" and then "12" in one field overwrites the newest snapshot, so a single undo goes
    // back to before the "1". Flags and choices never merge this way.
    const bool typedOn = only >= 0 && only == m_typedInto && m_at + 1 == m_states.size() &&
                         m_controls[only]->kind() == Control::Kind::Edit;
    // Drops the states redo could have reached. The reference last points into this list and must
    // not be read from here on.
    m_states.resize(m_at + 1);
    if (typedOn) {
        m_states[m_at] = now;
    } else {
        m_states << now;
        ++m_at;
    }
    m_typedInto = only >= 0 ? only : -1;
    emit changed();
}

Control* EditHistory::restore(int at) {
    m_at = at;
    const State& state = m_states[at];
    const State before = current();
    // Changes reported while this is set do not start the timer; the outcome is stored below
    // instead of becoming a new step.
    m_restoring = true;
    for (int i = 0; i < m_controls.size(); ++i) {
        setValue(m_controls[i], state[i]);
    }
    m_restoring = false;
    m_typedInto = -1;
    // What the rules left is where the next step starts from.
    m_states[at] = current();
    Control* first = nullptr;
    for (int i = 0; i < m_controls.size() && !first; ++i) {
        if (before[i] != m_states[at][i]) {
            first = m_controls[i];
        }
    }
    emit changed();
    return first;
}

Control* EditHistory::undo() {
    // An edit still waiting for the timer becomes a step first, so that it is the one undone.
    takeStep();
    return canUndo() ? restore(m_at - 1) : nullptr;
}

Control* EditHistory::redo() {
    // If an edit was still waiting, this records it and drops the states ahead, so there is
    // nothing left to redo.
    takeStep();
    return canRedo() ? restore(m_at + 1) : nullptr;
}

void EditHistory::putBackAsStarted(const QList<Control*>& controls) {
    if (m_states.isEmpty()) {
        return;
    }
    // Unlike restore, this leaves m_restoring off, so the changes start the timer and can
    // themselves be undone.
    for (int i = 0; i < m_controls.size(); ++i) {
        if (controls.contains(m_controls[i])) {
            setValue(m_controls[i], m_states[0][i]);
        }
    }
}
