#pragma once

// How the emulated meter misbehaves for one command (or for the whole link):
// what it answers instead of its own reply, when, and in which shape.

#include <QByteArray>

struct MeterFault
{
    enum Action {
        // The meter's own reply (reshaped by the fields below).
        Answer,
        // The meter carries the command out but does not answer.
        Silent,
        // "FAIL".
        Fail,
        // A reply that is neither an acknowledgement nor a failure ("ERR").
        NotAck,
        // Bytes that are no acknowledgement, number or address.
        Garbage,
        // text in place of the reply (may hold several lines or be empty).
        FixedReply,
        // Handled as a command the meter does not know.
        Unsupported,
        // The link is closed instead of answering.
        Drop,
    };
    enum LineEnd { DefaultLineEnd, Lf, CrLf, Cr, NoLineEnd };

    Action action = Answer;
    QByteArray text;
    // Pause before the first byte of the reply.
    int delayMs = 0;
    LineEnd lineEnd = DefaultLineEnd;
    // Send the first splitAt bytes, pause splitPauseMs, then the rest.
    int splitAt = -1;
    int splitPauseMs = 0;
    // Close the link right after the reply.
    bool dropAfterReply = false;

    static MeterFault answer() { return make(Answer); }
    static MeterFault silent() { return make(Silent); }
    static MeterFault fail() { return make(Fail); }
    static MeterFault notAck() { return make(NotAck); }
    static MeterFault garbage() { return make(Garbage); }
    static MeterFault reply(const QByteArray &text)
    {
        MeterFault fault = make(FixedReply);
        fault.text = text;
        return fault;
    }
    static MeterFault unsupported() { return make(Unsupported); }
    static MeterFault drop() { return make(Drop); }
    static MeterFault delayed(int ms) { return answer().withDelay(ms); }

    MeterFault withDelay(int ms) const
    {
        MeterFault fault = *this;
        fault.delayMs = ms;
        return fault;
    }
    MeterFault withLineEnd(LineEnd end) const
    {
        MeterFault fault = *this;
        fault.lineEnd = end;
        return fault;
    }
    MeterFault withSplit(int at, int pauseMs) const
    {
        MeterFault fault = *this;
        fault.splitAt = at;
        fault.splitPauseMs = pauseMs;
        return fault;
    }
    MeterFault thenDrop() const
    {
        MeterFault fault = *this;
        fault.dropAfterReply = true;
        return fault;
    }

private:
    static MeterFault make(Action action)
    {
        MeterFault fault;
        fault.action = action;
        return fault;
    }
};
