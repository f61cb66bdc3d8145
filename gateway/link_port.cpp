/*
 * Sends bytes over whichever link kind the session reports at that moment, serial or TCP.
 */
#include "gateway/link_port.h"

#include "gateway/gateway_session.h"

void RoutedLinkPort::send(const QByteArray& bytes) {
    if (m_session.linkKind() == LinkKind::Serial) {
        m_session.ComPort.writeStr(bytes);
    } else if (m_session.linkKind() == LinkKind::Tcp) {
        m_session.ClientSocket.sendText(bytes);
    }
}
