#pragma once
// The window messages of skinning, as Qt events. The numbers are the program's message numbers
// (WM_USER-based); the Qt event type is QEvent::User plus that number.

#include <QEvent>

namespace orva3::skins {

inline constexpr int kStackMessage = 0x0500;     // the window above changed height: move to top
inline constexpr int kSkinApplyMessage = 0x0502; // 1282: apply the skin at a level
inline constexpr int kGlueMoveMessage = 0x0503;  // move by offsets, taking the glued window along

inline constexpr QEvent::Type eventTypeOf(int message)
{
    return QEvent::Type(QEvent::User + message);
}

// Levels of the skin-apply message.
inline constexpr int kLevelPackage = 0;
inline constexpr int kLevelColourTheme = 1;
inline constexpr int kLevelShading = 2;

class SkinMessageEvent : public QEvent {
public:
    SkinMessageEvent(int message, qint64 wParam, qint64 lParam)
        : QEvent(eventTypeOf(message)), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {}
    int message() const { return m_message; }
    qint64 wParam() const { return m_wParam; }
    qint64 lParam() const { return m_lParam; }

private:
    int m_message;
    qint64 m_wParam;
    qint64 m_lParam;
};

} // namespace orva3::skins
