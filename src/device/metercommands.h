#pragma once

// The meter's vocabulary: one function per setting command and per query over
// the handle slot of the meter link. Values come back through output pointers;
// the result is always a status code.

#include "meterlink.h"

// Setting commands; each must be acknowledged unless said otherwise.
MeterStatus meterSetFrequency(MeterHandle **slot, double hz);
MeterStatus meterSetOffset(MeterHandle **slot, double db);
MeterStatus meterSetAvgCount(MeterHandle **slot, int count);
MeterStatus meterSetGate(MeterHandle **slot, int gateMs);
MeterStatus meterSetRelative(MeterHandle **slot, int on);
// Zeroing and calibration may take up to 10 s each.
MeterStatus meterZeroSensor(MeterHandle **slot);
MeterStatus meterCalibrate0dBm(MeterHandle **slot);
// Port, mask, gateway, address, in this order; a setting that was sent but not
// answered counts as applied.
MeterStatus meterSetLanConfig(MeterHandle **slot, quint32 address, quint32 mask, quint16 port,
                              quint32 gateway);

// Queries.
MeterStatus meterGetFrequency(MeterHandle **slot, double *hz);
MeterStatus meterGetFrequencyMin(MeterHandle **slot, double *hz);
MeterStatus meterGetFrequencyMax(MeterHandle **slot, double *hz);
MeterStatus meterGetOffset(MeterHandle **slot, double *db);
MeterStatus meterGetOffsetMin(MeterHandle **slot, double *db);
MeterStatus meterGetOffsetMax(MeterHandle **slot, double *db);
MeterStatus meterGetAvgCount(MeterHandle **slot, int *count);
MeterStatus meterGetAvgCountMin(MeterHandle **slot, unsigned *count);
MeterStatus meterGetAvgCountMax(MeterHandle **slot, unsigned *count);
MeterStatus meterGetGate(MeterHandle **slot, int *gateMs);
MeterStatus meterGetRelative(MeterHandle **slot, int *on);
// Any count query.
MeterStatus meterQueryCount(MeterHandle **slot, const QByteArray &query, unsigned *count);
// Outputs are written only when all four queries succeeded.
MeterStatus meterGetLanConfig(MeterHandle **slot, quint32 *address, quint32 *mask, quint16 *port,
                              quint32 *gateway);
// The trimmed identity, cut to size - 1 bytes and NUL-terminated;
// STATUS_ERROR_BUFFER_SMALL when it had to be cut.
MeterStatus meterQueryIdn(MeterHandle **slot, char *buffer, int size);
// Mode 0: "UNIT:POW DBM" then "READ?" (dBm); mode 1: "READ:REL?" (dB).
MeterStatus meterRead(MeterHandle **slot, int mode, double *value);
