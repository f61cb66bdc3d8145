/*
 * Passes outgoing bytes unchanged to the serial port or the TCP socket, whichever link type is set
 * at that moment.
 */
#include "link/link_port.h"

#include "link/U_connection.h"

void RoutedLinkPort::send(const QByteArray& bytes) {
    if (m_connection.Link_Type == TF_Connection::LinkSerial) {
        m_connection.ComPort.writeStr(bytes);
    } else if (m_connection.Link_Type == TF_Connection::LinkTcp) {
        m_connection.ClientSocket.sendText(bytes);
    }
}
