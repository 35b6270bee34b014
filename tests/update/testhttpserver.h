#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the update tests: fixed answers
// per path, with status codes, redirects, bodies with or without a length,
// answers held back until released, and connections that go silent. With a
// TLS identity it speaks https.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTcpServer>

class QTcpSocket;

class TestHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Response
    {
        enum Mode {
            Complete, // headers and the whole body, then the connection closes
            SilentBeforeHeaders, // reads the request and never answers
            SilentAfterPart, // headers and the first `partBytes` of the body
            Held, // answered only when release() is called
            Endless, // headers, then the body over and over until the client leaves
        };
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool sendLength = true;
        Mode mode = Complete;
        int partBytes = 0;
    };

    explicit TestHttpServer(QObject *parent = nullptr);

    // Speaks https from now on.
    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    // Listens on 127.0.0.1 on a free port.
    bool start();

    // "http://127.0.0.1:<port><path>" (https with TLS).
    QString url(const QString &path) const;

    // Paths not set answer 404.
    void setResponse(const QString &path, const Response &response);
    // The package at `path` and its signature at `path` + ".sig".
    void servePackage(const QString &path, const QByteArray &package, const QByteArray &signature);
    // A redirect from `path` to `location`.
    void redirect(const QString &path, const QString &location, int status = 302);

    // The paths asked for, in order (query included).
    QStringList requests() const { return m_requests; }

    // Answers the held requests.
    void release();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void onReadable(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Response &response);

    QHash<QString, Response> m_responses;
    QStringList m_requests;
    QList<QPair<QPointer<QTcpSocket>, Response>> m_held;
    QSslCertificate m_certificate;
    QSslKey m_key;
    bool m_tls = false;
};
