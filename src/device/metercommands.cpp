/*
 * Turns each setting or query into one line of SCPI text and hands it to the meter link, which
 * does the waiting. Settings are formatted, sent and judged by the meter's acknowledgement. Value
 * queries run through queryValue, which makes one exchange under the handle's lock and parses the
 * reply into a local before the caller's output is touched. Functions that need several exchanges
 * release the lock between them, so a command from another thread can fall in between.
 */
#include "metercommands.h"

#include "meterlinklog.h"
#include "meterreplyparsers.h"

#include <QMutexLocker>

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// meterTransact does not lock, so the lock is taken here and held for exactly one exchange.
// Setting commands do not come this way, because the link's own command functions lock for
// themselves.
MeterStatus queryReply(MeterHandle **slot, const QByteArray &query, QByteArray *reply)
{
    if (!slot || !*slot)
        return STATUS_ERROR_INVALID_DEVICE;
    MeterHandle *handle = *slot;
    QMutexLocker locker(&handle->lock);
    return meterTransact(handle, query, reply);
}

// The value type follows from the output pointer, and the parser must accept a pointer to that
// type. A failed exchange returns the link's status, while a reply that arrived but made no sense
// gives STATUS_ERROR_PARSE.
template<typename T, typename Parser>
MeterStatus queryValue(MeterHandle **slot, const QByteArray &query, T *output, Parser parse)
{
    if (!output)
        return STATUS_ERROR_INVALID_PARAM;
    QByteArray reply;
    const MeterStatus status = queryReply(slot, query, &reply);
    if (status != STATUS_NOERROR)
        return status;
    // The parser fills a local, so a reply it rejects halfway cannot leave a partial value with
    // the caller.
    T value {};
    if (!parse(reply, &value))
        return STATUS_ERROR_PARSE;
    *output = value;
    return STATUS_NOERROR;
}

// The int outputs cannot carry counts above INT_MAX; such a reply is not a
// usable value rather than a negative one.
MeterStatus queryIntCount(MeterHandle **slot, const QByteArray &query, int *output)
{
    // meterQueryCount only sees the address of the local count, so its own null check cannot catch
    // a null from the caller.
    if (!output)
        return STATUS_ERROR_INVALID_PARAM;
    unsigned count = 0;
    const MeterStatus status = meterQueryCount(slot, query, &count);
    if (status != STATUS_NOERROR)
        return status;
    // 2147483647 still passes; 2147483648 would turn negative in an int and is reported as a parse
    // error.
    if (count > unsigned(INT_MAX))
        return STATUS_ERROR_PARSE;
    *output = int(count);
    return STATUS_NOERROR;
}

QByteArray dottedText(quint32 address)
{
    char text[16];
    formatIpv4(address, text, sizeof text);
    return QByteArray(text);
}

} // namespace

MeterStatus meterSetFrequency(MeterHandle **slot, double hz)
{
    // Written as a negated comparison so that NaN is refused too, since NaN > 0 is false. The
    // second test is left to catch positive infinity.
    if (!(hz > 0) || !std::isfinite(hz))
        return STATUS_ERROR_INVALID_PARAM;
    // The meter is given gigahertz: 2400000000 Hz is formatted from 2.4 and sent with the GHz
    // suffix.
    return meterCommand(slot, "FREQ " + formatScpiNumber(hz / 1e9, 9) + "GHz");
}

MeterStatus meterSetOffset(MeterHandle **slot, double db)
{
    // "nan" or "inf" would reach the meter as text.
    if (!std::isfinite(db))
        return STATUS_ERROR_INVALID_PARAM;
    return meterCommand(slot, "OFFS " + formatScpiNumber(db, 6));
}

MeterStatus meterSetAvgCount(MeterHandle **slot, int count)
{
    // Zero is refused without any traffic; for other counts the meter's acknowledgement decides.
    if (count == 0)
        return STATUS_ERROR_INVALID_PARAM;
    return meterCommand(slot, "AVER:COUN " + QByteArray::number(count));
}

MeterStatus meterSetGate(MeterHandle **slot, int gateMs)
{
    if (gateMs == 0)
        return STATUS_ERROR_INVALID_PARAM;
    // The unit is part of the command text, so a gate of 5 goes out as "GATE 5mS".
    return meterCommand(slot, "GATE " + QByteArray::number(gateMs) + "mS");
}

MeterStatus meterSetRelative(MeterHandle **slot, int on)
{
    // Any nonzero value switches relative mode on.
    return meterCommand(slot, on ? QByteArrayLiteral("REL ON") : QByteArrayLiteral("REL OFF"));
}

MeterStatus meterZeroSensor(MeterHandle **slot)
{
    // Goes through the calibration variant because the normal time-out is too short for it. The
    // handle's lock is held for the whole wait, so commands from other threads are held up as
    // well.
    return meterCalCommand(slot, QByteArrayLiteral("CAL:ZERO"));
}

MeterStatus meterCalibrate0dBm(MeterHandle **slot)
{
    return meterCalCommand(slot, QByteArrayLiteral("CAL"));
}

MeterStatus meterSetLanConfig(MeterHandle **slot, quint32 address, quint32 mask, quint16 port,
                              quint32 gateway)
{
    if (port == 0)
        return STATUS_ERROR_INVALID_PARAM;
    const QByteArray addressText = dottedText(address);
    const QByteArray maskText = dottedText(mask);
    const QByteArray gatewayText = dottedText(gateway);
    // All three texts are checked before the first command leaves, so a failed conversion does not
    // leave the meter half configured.
    if (addressText.isEmpty() || maskText.isEmpty() || gatewayText.isEmpty())
        return STATUS_ERROR_INVALID_PARAM;

    const QByteArray commands[] = {
        "COMM:LAN:PORT " + QByteArray::number(port),
        "COMM:LAN:SUBN " + maskText,
        "COMM:LAN:GATE " + gatewayText,
        "COMM:LAN:IP " + addressText,
    };
    for (const QByteArray &command : commands) {
        // There is no rollback: if the gateway is refused, port and mask stay applied and the
        // address is never sent. A setting without an answer uses up its full time-out, so four
        // silent ones take about 4 s at 1000 ms each.
        const MeterStatus status = meterConfigCommand(slot, command);
        if (status != STATUS_NOERROR)
            return status;
    }
    return STATUS_NOERROR;
}

MeterStatus meterGetFrequency(MeterHandle **slot, double *hz)
{
    return queryValue(slot, QByteArrayLiteral("FREQ?"), hz, parseFrequencyReply);
}

MeterStatus meterGetFrequencyMin(MeterHandle **slot, double *hz)
{
    return queryValue(slot, QByteArrayLiteral("FREQ? MIN"), hz, parseFrequencyReply);
}

MeterStatus meterGetFrequencyMax(MeterHandle **slot, double *hz)
{
    return queryValue(slot, QByteArrayLiteral("FREQ? MAX"), hz, parseFrequencyReply);
}

MeterStatus meterGetOffset(MeterHandle **slot, double *db)
{
    return queryValue(slot, QByteArrayLiteral("OFFS?"), db, parseNumberReply);
}

MeterStatus meterGetOffsetMin(MeterHandle **slot, double *db)
{
    return queryValue(slot, QByteArrayLiteral("OFFS? MIN"), db, parseNumberReply);
}

MeterStatus meterGetOffsetMax(MeterHandle **slot, double *db)
{
    return queryValue(slot, QByteArrayLiteral("OFFS? MAX"), db, parseNumberReply);
}

MeterStatus meterGetAvgCount(MeterHandle **slot, int *count)
{
    return queryIntCount(slot, QByteArrayLiteral("AVER:COUN?"), count);
}

// The limits stay unsigned, so a count above INT_MAX is delivered here, where meterGetAvgCount
// would report a parse error.
MeterStatus meterGetAvgCountMin(MeterHandle **slot, unsigned *count)
{
    return meterQueryCount(slot, QByteArrayLiteral("AVER:COUN? MIN"), count);
}

MeterStatus meterGetAvgCountMax(MeterHandle **slot, unsigned *count)
{
    return meterQueryCount(slot, QByteArrayLiteral("AVER:COUN? MAX"), count);
}

MeterStatus meterGetGate(MeterHandle **slot, int *gateMs)
{
    return queryIntCount(slot, QByteArrayLiteral("GATE?"), gateMs);
}

MeterStatus meterGetRelative(MeterHandle **slot, int *on)
{
    return queryValue(slot, QByteArrayLiteral("REL?"), on, parseRelativeReply);
}

MeterStatus meterQueryCount(MeterHandle **slot, const QByteArray &query, unsigned *count)
{
    // Bridges the parser's quint32 and the caller's unsigned, and leaves the value alone when
    // parsing fails.
    return queryValue(slot, query, count, [](const QByteArray &reply, unsigned *value) {
        quint32 parsed = 0;
        if (!parseCountReply(reply, &parsed))
            return false;
        *value = parsed;
        return true;
    });
}

MeterStatus meterGetLanConfig(MeterHandle **slot, quint32 *address, quint32 *mask, quint16 *port,
                              quint32 *gateway)
{
    if (!address || !mask || !port || !gateway)
        return STATUS_ERROR_INVALID_PARAM;
    quint32 addressValue = 0;
    quint32 maskValue = 0;
    quint32 gatewayValue = 0;
    quint16 portValue = 0;
    MeterStatus status
        = queryValue(slot, QByteArrayLiteral("COMM:LAN:IP?"), &addressValue, parseIpv4Reply);
    // Each further query runs only while the status is still good, so the first failure ends the
    // traffic and is the status returned.
    if (status == STATUS_NOERROR)
        status = queryValue(slot, QByteArrayLiteral("COMM:LAN:SUBN?"), &maskValue, parseIpv4Reply);
    if (status == STATUS_NOERROR)
        status
            = queryValue(slot, QByteArrayLiteral("COMM:LAN:GATE?"), &gatewayValue, parseIpv4Reply);
    if (status == STATUS_NOERROR)
        status = queryValue(slot, QByteArrayLiteral("COMM:LAN:PORT?"), &portValue, parsePortReply);
    if (status != STATUS_NOERROR)
        return status;
    *address = addressValue;
    *mask = maskValue;
    *port = portValue;
    *gateway = gatewayValue;
    return STATUS_NOERROR;
}

MeterStatus meterQueryIdn(MeterHandle **slot, char *buffer, int size)
{
    if (!buffer || size < 1)
        return STATUS_ERROR_INVALID_PARAM;
    const QByteArray query = QByteArrayLiteral("*IDN?");
    // Plain queries are not logged on their way out, so this one logs its command itself.
    qCDebug(meterLinkLog).noquote() << "SCPI Command:" << query;
    QByteArray reply;
    const MeterStatus status = queryReply(slot, query, &reply);
    if (status != STATUS_NOERROR)
        return status;
    const QByteArray identity = reply.trimmed();
    // One byte is kept for the NUL. With a size of 8, a 20-byte identity yields 7 bytes; a size of
    // 21 holds it whole, and a size of 1 gives an empty string.
    const int copied = qMin(size - 1, identity.size());
    std::memcpy(buffer, identity.constData(), size_t(copied));
    buffer[copied] = '\0';
    // The buffer holds a valid, shortened text even when STATUS_ERROR_BUFFER_SMALL is returned.
    // After a failed query it has not been touched.
    return identity.size() > size - 1 ? STATUS_ERROR_BUFFER_SMALL : STATUS_NOERROR;
}

MeterStatus meterRead(MeterHandle **slot, int mode, double *value)
{
    if (!value)
        return STATUS_ERROR_INVALID_PARAM;
    // The reply is a bare number, so the unit is set before each read for it to mean dBm. If the
    // meter does not acknowledge the unit, no reading is taken.
    if (mode == 0) {
        const MeterStatus status = meterCommand(slot, QByteArrayLiteral("UNIT:POW DBM"));
        if (status != STATUS_NOERROR)
            return status;
        return queryValue(slot, QByteArrayLiteral("READ?"), value, parseNumberReply);
    }
    if (mode == 1)
        return queryValue(slot, QByteArrayLiteral("READ:REL?"), value, parseNumberReply);
    // Any other mode is refused before anything is sent.
    return STATUS_ERROR_INVALID_PARAM;
}
