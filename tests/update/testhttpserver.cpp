/*
 * Answers HTTP requests from a table of prepared responses keyed by path. Each accepted connection
 * becomes a plain or TLS socket, its bytes are gathered until the header block is complete, and
 * the matching response is written in the way its mode asks. Held responses wait in a list until
 * release() sends them. The port is known only after start(), and the scheme follows useTls(), so
 * both calls belong before url().
 */
#include "testhttpserver.h"

#include <QHostAddress>
#include <QSslSocket>
#include <QUrl>

namespace {

// A status without a case still gets a phrase: 503 gives the line "HTTP/1.1 503 Status".
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QTcpServer(parent)
{
}

void TestHttpServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
    m_tls = true;
}

bool TestHttpServer::start()
{
    // Port 0 lets the system pick a free port, which serverPort() then reports.
    return listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::url(const QString &path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort())
        .arg(path);
}

void TestHttpServer::setResponse(const QString &path, const Response &response)
{
    // A second call for the same path replaces the first. The lookup drops the query, so a key
    // containing "?..." would not match.
    m_responses.insert(path, response);
}

void TestHttpServer::servePackage(const QString &path, const QByteArray &package,
                                  const QByteArray &signature)
{
    Response packageResponse;
    packageResponse.body = package;
    setResponse(path, packageResponse);
    Response signatureResponse;
    signatureResponse.body = signature;
    setResponse(path + QStringLiteral(".sig"), signatureResponse);
}

void TestHttpServer::redirect(const QString &path, const QString &location, int status)
{
    Response response;
    response.status = status;
    response.headers.append({"Location", location.toUtf8()});
    setResponse(path, response);
}

void TestHttpServer::release()
{
    // The list is copied and cleared first, so a later release() cannot answer the same request
    // twice.
    const auto held = m_held;
    m_held.clear();
    for (const auto &entry : held) {
        // The QPointer is null if the client left and its socket was deleted meanwhile.
        if (entry.first) {
            Response response = entry.second;
            response.mode = Response::Complete;
            respond(entry.first, response);
        }
    }
}

void TestHttpServer::incomingConnection(qintptr descriptor)
{
    QTcpSocket *socket = nullptr;
    if (m_tls) {
        auto *tls = new QSslSocket(this);
        if (!tls->setSocketDescriptor(descriptor)) {
            delete tls;
            return;
        }
        // The identity must be in place before the handshake starts. Afterwards readyRead delivers
        // decrypted bytes, so onReadable() serves both kinds of socket.
        tls->setLocalCertificate(m_certificate);
        tls->setPrivateKey(m_key);
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

// A request may arrive in pieces, so the bytes so far and the answered flag are kept as properties
// on the socket itself.
void TestHttpServer::onReadable(QTcpSocket *socket)
{
    // One request per connection; the header block ends with a blank line.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (socket->property("answered").toBool() || !request.contains("\r\n\r\n"))
        return;
    socket->setProperty("answered", true);

    // "GET /a.zip?x=1 HTTP/1.1" records "/a.zip?x=1" but looks up "/a.zip".
    const QList<QByteArray> requestLine = request.left(request.indexOf("\r\n")).split(' ');
    const QString target
        = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    m_requests.append(target);
    const QString path = QUrl(target).path();

    Response response;
    response.status = 404;
    response.body = "not here";
    response = m_responses.value(path, response);
    if (response.mode == Response::Held) {
        m_held.append({socket, response});
        return;
    }
    respond(socket, response);
}

void TestHttpServer::respond(QTcpSocket *socket, const Response &response)
{
    if (response.mode == Response::SilentBeforeHeaders)
        return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + reasonPhrase(response.status) + "\r\n";
    for (const auto &header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    // The length counts the whole body once, whatever the mode. With 1000 bytes and partBytes 100,
    // the client is promised 1000 and waits for the other 900.
    if (response.sendLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    if (response.mode == Response::Endless) {
        // Refilled whenever the client has taken what was sent.
        const QByteArray chunk
            = response.body.isEmpty() ? QByteArray(16 * 1024, 'x') : response.body;
        // Refilling only when less than one chunk is pending keeps the unsent data below two
        // chunks, however slowly the client reads.
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, chunk] {
            if (socket->bytesToWrite() < chunk.size())
                socket->write(chunk);
        });
        socket->write(chunk);
        return;
    }
    if (response.mode == Response::SilentAfterPart) {
        socket->write(response.body.left(response.partBytes));
        return;
    }
    socket->write(response.body);
    // Closing waits until pending bytes are written; the disconnected signal then deletes the
    // socket.
    socket->disconnectFromHost();
}
