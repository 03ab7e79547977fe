#pragma once

// The response time-out tests give a slave of their own that answers (the
// simulated drive, a scripted peer, libmodbus). Its replies pass through a
// thread of the test and the kernel's pty workers, which a machine loaded four
// to five times over its processors holds up now and then: of 72,000 reads of
// the simulated drive on such a machine, one in about 5,000 took longer than
// the program's own 100 ms, none longer than 200 ms. With this, a request the
// slave answers does not fail on a busy machine; a try it leaves unanswered
// costs it. A test about the program's own timing, or a long silence, sets
// CModbusRTU::kDefaultResponseTimeoutMs itself.
constexpr int kTestReplyTimeoutMs = 250;
