#pragma once

#include <memory>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRect>

// 0xRRGGBB.
using Rgb = quint32;
constexpr Rgb rgb(int r, int g, int b) {
    return (static_cast<Rgb>(r) << 16) | (static_cast<Rgb>(g) << 8) | static_cast<Rgb>(b);
}

// Colours a control can ask for; the view maps the system roles to its palette.
struct ColorHint {
    enum Role { Default, Window, Light3D, ButtonFace, Highlight, Custom };
    Role role = Default;
    Rgb rgb = 0;

    static ColorHint custom(Rgb value) { return {Custom, value}; }
    bool operator==(const ColorHint& o) const { return role == o.role && rgb == o.rgb; }
    bool operator!=(const ColorHint& o) const { return !(*this == o); }
};

// A font as the windows describe it; the view picks the nearest installed face.
struct FontHint {
    enum Family { Default, SansSerif, Monospace, Terminal };
    Family family = Default;
    int pixelHeight = 0;
    bool bold = false;
    ColorHint color;

    bool operator==(const FontHint& o) const {
        return family == o.family && pixelHeight == o.pixelHeight && bold == o.bold &&
               color == o.color;
    }
    bool operator!=(const FontHint& o) const { return !(*this == o); }
};

class ControlEvents;

// One control of a window model: name, parent, place, caption, states and hints.
// Texts are CP949 byte strings; only the view decodes them. A control is no Qt object: a
// fleet builds many of them and nothing watches them there. Whoever mirrors a control (the
// view, a test) follows its events(), made when first asked for.
class Control {
    Q_GADGET
public:
    enum class Kind {
        Form,
        Panel,
        GroupBox,
        Label,
        Button,
        Edit,
        Memo,
        CheckBox,
        RadioButton,
        RadioGroup,
        PageControl,
        TabSheet,
        StringGrid,
        Gauge,
        Image,
        MenuItem,
        ComboBox
    };

    // The name is a literal of the window's code: it is kept, not copied. The tree of
    // controls is their own (parentControl, children), not Qt's object tree: a fleet builds
    // many controls, and Qt's children lists and their events would be made for nothing.
    Control(Kind kind, Control* parent, const char* name);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Kind kind() const { return m_kind; }
    QByteArray name() const { return m_name; }
    Control* parentControl() const { return m_parent; }
    const QList<Control*>& children() const { return m_children; }
    // The control of that name and kind among this one's descendants, or nullptr. Controls
    // are found by their own names; they carry no object name (a fleet builds many of them).
    template <typename T = Control>
    T* findControl(QByteArrayView name) const {
        for (T* control : descendants<T>()) {
            if (control->m_name == name) {
                return control;
            }
        }
        return nullptr;
    }
    // Every descendant of that kind, depth first, in the order the controls were made.
    template <typename T = Control>
    QList<T*> descendants() const {
        QList<T*> found;
        for (Control* child : m_children) {
            if (T* control = dynamic_cast<T*>(child)) {
                found.append(control);
            }
            found += child->descendants<T>();
        }
        return found;
    }

    QRect bounds() const { return m_bounds; }
    void setBounds(int left, int top, int width, int height);
    void setTop(int top);

    QByteArray caption() const { return m_caption; }
    void setCaption(const QByteArray& caption);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    bool visible() const { return m_visible; }
    virtual void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }

    // How a control is laid against its parent's edges; None keeps its place.
    enum class Align { None, Top, Bottom, Client };
    Align align() const { return m_align; }
    void setAlign(Align align);

    FontHint font() const { return m_font; }
    void setFont(const FontHint& font);

    ColorHint color() const { return m_color; }
    void setColor(const ColorHint& color);

    // The tip shown while the pointer rests on the control (the original toolkit's Hint).
    QByteArray hint() const { return m_hint; }
    void setHint(const QByteArray& hint);

    // Asks for the keyboard focus.
    void setFocus();

    // What a change notification is about, so the view redoes only the work that aspect
    // needs: a keystroke in an edit changes its text, not its font or its place.
    enum class Aspect {
        Geometry,  // place, size or alignment
        Caption,
        Text,  // an edit's or a chooser's text
        Enabled,
        Visible,
        Font,
        Color,
        Value,    // checked state, selected index, progress, active page, a tab shown
        Items,    // the items of a radio group or a chooser
        Rows,     // the row count of a grid
        Options,  // how a kind behaves: password, address mask, read-only, auto-size, grid
                  // layout, line limit, window frame, default buttons
        Hint,
    };
    Q_ENUM(Aspect)

    // What the control tells those who mirror it; made on the first call.
    ControlEvents* events();

protected:
    // Sets a member and notifies when the value really changes.
    template <typename T>
    bool assign(T& member, const T& value, Aspect aspect) {
        if (member == value) {
            return false;
        }
        member = value;
        notifyChanged(aspect);
        return true;
    }
    // Tells those who follow the control that one aspect changed.
    void notifyChanged(Aspect aspect);
    // The events object of this kind of control; kinds with events of their own override it.
    virtual std::unique_ptr<ControlEvents> makeEvents();
    // The events object when somebody asked for it, else nullptr.
    ControlEvents* eventsIfFollowed() const { return m_events.get(); }

private:
    Kind m_kind;
    QByteArray m_name;
    Control* m_parent;
    QList<Control*> m_children;
    QRect m_bounds;
    QByteArray m_caption;
    bool m_enabled = true;
    bool m_visible = true;
    Align m_align = Align::None;
    FontHint m_font;
    ColorHint m_color;
    QByteArray m_hint;
    std::unique_ptr<ControlEvents> m_events;
};

// The signals of one control, for those who mirror it.
class ControlEvents : public QObject {
    Q_OBJECT
signals:
    // One aspect of the control changed; the view mirrors it.
    void changed(Control::Aspect aspect);
    void focusRequested();
};
