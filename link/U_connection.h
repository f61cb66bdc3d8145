#pragma once

#include <functional>

#include <QList>
#include <QSet>
#include <QTimer>

#include "link/link_port.h"
#include "link/receive_framer.h"
#include "link/targv.h"
#include "platform/client_socket.h"
#include "platform/controls.h"
#include "platform/receive_gate.h"
#include "platform/serial_port.h"
#include "protocol/line_tokens.h"
#include "protocol/request_code.h"

// The connection object: owns both links, the receive path with its argument vector, the
// protocol state, the reader and the script writer. Its window is the connection dialog.
class TF_Connection : public Form {
    Q_OBJECT
public:
    enum LinkKind : qint32 { LinkNone = 0, LinkSerial = 100, LinkTcp = 101 };

    // The most one token or status line collects; a flood without separators or line ends
    // is cut here and its excess dropped.
    static constexpr int kTokenLimit = ReceiveFramer::kTokenLimit;
    // Bytes taken from a link in one piece.
    static constexpr int kReceiveBufferSize = 20000;
    // Line ends taken from a link in one piece. The work of a line (the reader's replies, a
    // script written, a status line shown) is what costs; a piece of 20000 line ends would
    // hold the window for seconds. The rest waits in the link for the next turn of the
    // event loop.
    static constexpr int kLineEndsPerPiece = 128;

    TF_Connection();

    // The dialog.
    Panel Panel1{this, "Panel1", Panel::None};
    GroupBox GroupBox1{&Panel1, "GroupBox1"};
    RadioButton RB_Serial{&GroupBox1, "RB_Serial"};
    Label L_port{&GroupBox1, "L_port"};
    ComboBox CB_Serial{&GroupBox1, "CB_Serial"};
    GroupBox GroupBox2{&Panel1, "GroupBox2"};
    RadioButton RB_TCP{&GroupBox2, "RB_TCP"};
    Label L_Host{&GroupBox2, "L_Host"};
    Edit ED_host{&GroupBox2, "ED_host"};
    Label L_TCP_port{&GroupBox2, "L_TCP_port"};
    Edit ED_TCP{&GroupBox2, "ED_TCP"};
    Panel Panel2{this, "Panel2"};
    Button BB_Connect{&Panel2, "BB_Connect"};
    Button BB_Cancel{&Panel2, "BB_Cancel"};

    void RB_SerialClick();
    void RB_TCPClick();
    void CB_SerialChange();
    void BB_ConnectClick();
    void BB_CancelClick();
    // Lists the serial ports the system has now; the chosen one stays.
    void refreshPortList();
    // Whether opening the dialog lists the serial ports. Reading them costs more than the
    // rest of a connect; a driver that names its port itself turns it off.
    void setPortListing(bool on) { m_listPorts = on; }

    // The TCP port used when the port field is not a number.
    static constexpr int kDefaultTcpPort = 514;

    qint32 Link_Type = LinkNone;
    bool Probe_Reply = false;
    SerialPort ComPort;
    ::ClientSocket ClientSocket;

    Targv argv;
    qint32 argc = 0;
    QByteArray Token_Buffer;
    bool Status_Mode = false;
    bool Status_Follow_Up = false;
    qint32 Request_Code = 0;

    // Reading and saving state.
    bool All_Up_Found = false;
    qint32 Voice_Port_Count = 0;
    qint32 Pots_Peer_Count = 0;
    qint32 Pattern_Count = 0;
    QByteArray Pending_Pattern;
    bool GK_IP_Found = false;
    bool SIP_Server_Found = false;
    bool Call_Agent_Found = false;
    qint32 Start_Tag_Count = 0;
    qint32 End_Tag_Count = 0;

    // Resets the main window's settings before a read.
    void ClearData();
    // What the login dialog resets before it sends the login: the phone grid, the reading
    // counters and the text fields.
    void resetForRead();

    // Link events.
    void ComPortAfterOpen();
    void ComPortAfterClose();
    void ClientSocketConnect();
    void ClientSocketDisconnect();
    void ClientSocketError(int& ErrorCode);

    // Receive path.
    void ComPortRxChar(int Count);
    void ClientSocketRead();

    // The probe of a freshly opened serial port: true when a gateway answered.
    bool Comport_Connected();

    // Sending and waiting.
    void SendGetData(const QByteArray& command);
    void SendPutData(const QByteArray& line);
    void Delay(quint32 milliseconds);

    // Token and text utilities.
    QByteArray NumberToken(const QByteArray& token, const QByteArray& delimiter) const;
    QByteArray Trim_Blank(const QByteArray& text) const;
    int IndexOfStr(const QByteArray& text, const QByteArray& name) const;

    // The reader: called once per line end with its own copy of the line's tokens.
    void ComPort_Encode_Parsing(const LineTokens& argv);
    void ComPort_Encode_Parsing(const Targv& argv);
    // The script writer: sends the whole configuration and its end tag.
    void ComPort_Decode_Parsing();
    // Starts the save handshake: write mode, then the first start tag.
    void beginSave();
    // Whether the writer has sent its script in the current save; end-tag lines count
    // toward the completion only after that, and no further start tag sends it again.
    bool Script_Sent = false;
    // What the gateway said after the script other than its echo and bare tags (an error
    // line, words after an end tag), at most kMostSaveRemarks lines: the save may not have
    // been taken.
    static constexpr int kMostSaveRemarks = 20;
    const QList<QByteArray>& saveRemarks() const { return m_saveRemarks; }

    // Observes every reader call with the tokens it was given (the debug tools use it).
    std::function<void(const LineTokens&)> readerTap;
    // Observes every byte to and from the gateway (session logs).
    std::function<void(bool outgoing, const QByteArray& bytes)> byteTap;

    // The read of every setting after a login: ten requests, from the login to the name
    // servers. Complete once the last answer has ended after an accepted model; Save works
    // only then.
    static constexpr int kReadSteps = 10;
    void beginRead();
    bool readComplete() const { return m_readComplete; }
    bool saving() const { return m_saving; }

    // How long a read or a save waits for a byte before it warns that the gateway is silent.
    static constexpr int kSilenceLimit = 15000;
    void setSilenceLimit(int milliseconds) { m_silence.setInterval(milliseconds); }

    // Where bytes for the gateway go; nullptr restores the real links.
    void setLinkPort(LinkPort* port) { m_port = port ? port : &m_routedPort; }
    // Closes whichever link is in use at the operator's request, as Disconnect and Restart do.
    void closeLink();

signals:
    // Request `step` of the read has been sent.
    void readProgress(int step, int steps);
    void readFinished();
    // The gateway confirmed the saved script.
    void saveFinished();
    // A link closed without the operator asking for it.
    void linkLost();
    // No byte came from the gateway for the silence limit during a read or a save.
    void gatewaySilent();

public:
    // The bytes of one receive event, as taken from the serial port or the socket.
    enum class Link { Serial, Tcp };
    void receiveBytes(const char* bytes, int count, Link link);

private:
    void buildDialog();
    // Enables the fields of the chosen link and greys those of the other.
    void showLinkChoice(bool tcp);
    void readLoginAnswer(const LineTokens& argv);
    void readModel(const LineTokens& argv);
    void saveHandshake(const LineTokens& argv);
    void keepSaveRemark(const LineTokens& argv);
    void completeSave();
    void sendBytes(const QByteArray& bytes);
    // After either link closed: why decides the operator's warning.
    void linkClosed(CloseReason reason);
    void readStepSent(int step);
    void endRead(bool arrived);
    void endSave();
    void silenceElapsed();

    void statusLine(const QByteArray& line);
    void statusFollowUp();

    ReceiveGate m_gate;
    ReceiveFramer m_framer{argv, argc, Token_Buffer};
    RoutedLinkPort m_routedPort{*this};
    LinkPort* m_port = &m_routedPort;

    int m_readStep = 0;  // the request of the read last sent; 0 outside a read
    bool m_modelAccepted = false;
    bool m_readComplete = false;
    bool m_saving = false;
    // The script lines of the running save as the gateway may echo them, words joined.
    QSet<QByteArray> m_scriptEchoes;
    QList<QByteArray> m_saveRemarks;
    bool m_listPorts = true;
    QTimer m_silence;
};

extern TF_Connection* F_Connection;
