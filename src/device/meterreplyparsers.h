#pragma once

// Text rules of the meter protocol: the number format of command arguments and
// the readers of reply texts. All numbers use the C locale.

#include <QByteArray>

// Fixed notation with the given decimals, trailing zeros and point removed;
// "-0" and an empty text become "0".
QByteArray formatScpiNumber(double value, int decimals);

// The first number anywhere in the reply; text around it is ignored.
bool parseNumberReply(const QByteArray &reply, double *value);
// A number with an optional unit (GHz, MHz, kHz, Hz, any letter case), in Hz;
// a bare number is taken as GHz.
bool parseFrequencyReply(const QByteArray &reply, double *hz);
// A number from 0 to 4294967295, rounded to the nearest integer (halves up).
bool parseCountReply(const QByteArray &reply, quint32 *count);
// "ON" gives 1, "OFF" gives 0, in any letter case; anything else (also 1 or 0)
// does not parse.
bool parseRelativeReply(const QByteArray &reply, int *on);
// The first dotted quad in the reply, every part at most 255, packed with the
// first octet in the most significant byte.
bool parseIpv4Reply(const QByteArray &reply, quint32 *address);
// The first integer in the reply, 1 to 65535.
bool parsePortReply(const QByteArray &reply, quint16 *port);

// Writes "a.b.c.d" into buffer; a buffer below 16 bytes gets an empty text, a
// null buffer or a size of 0 nothing.
void formatIpv4(quint32 address, char *buffer, int size);
// Strict reader for a typed address: blanks around it, four parts of digits at
// most 255 joined by single points, nothing else.
bool parseDottedQuad(const char *text, quint32 *address);
