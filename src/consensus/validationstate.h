// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#ifndef VESTRALON_CONSENSUS_VALIDATION_H
#define VESTRALON_CONSENSUS_VALIDATION_H

// The outcome of a validation step: valid, invalid (a rule was broken, with
// the misbehaviour score the sender earned) or error (a run-time failure such
// as a full disk). A plain value, copied freely; no lock.

#include <string>

/** Reject codes. Codes below REJECT_INTERNAL go to peers as one byte; block
 * validation uses only those. Codes from REJECT_INTERNAL up never leave the
 * node. */
static const unsigned int REJECT_INVALID = 0x10;
static const unsigned int REJECT_OBSOLETE = 0x11;
static const unsigned int REJECT_DUPLICATE = 0x12;
static const unsigned int REJECT_NONSTANDARD = 0x40;
static const unsigned int REJECT_INSUFFICIENTFEE = 0x42;
static const unsigned int REJECT_INTERNAL = 0x100;
static const unsigned int REJECT_HIGHFEE = 0x100;
static const unsigned int REJECT_ALREADY_KNOWN = 0x101;
static const unsigned int REJECT_CONFLICT = 0x102;

class CValidationState
{
private:
    enum mode_state {
        MODE_VALID,   // everything ok
        MODE_INVALID, // network rule violation (DoS value may be set)
        MODE_ERROR,   // run-time error
    } mode;
    int nDoS;
    std::string strRejectReason;
    unsigned int chRejectCode;
    bool corruptionPossible;
    std::string strDebugMessage;

public:
    CValidationState() : mode(MODE_VALID), nDoS(0), chRejectCode(0), corruptionPossible(false) {}

    /** Records a broken rule: code, reason, corruption flag and debug text are
     * always overwritten; unless the state is already an error, `level` is
     * added to the score and the state becomes invalid. Returns `ret`.
     * `corruptionIn` marks data that may have been damaged in transit: such a
     * block must not be marked permanently invalid. */
    bool DoS(int level, bool ret = false, unsigned int chRejectCodeIn = 0, const std::string& strRejectReasonIn = "",
             bool corruptionIn = false, const std::string& strDebugMessageIn = "")
    {
        chRejectCode = chRejectCodeIn;
        strRejectReason = strRejectReasonIn;
        corruptionPossible = corruptionIn;
        strDebugMessage = strDebugMessageIn;
        if (mode == MODE_ERROR) return ret;
        nDoS += level;
        mode = MODE_INVALID;
        return ret;
    }

    /** DoS with score 0 and no corruption. */
    bool Invalid(bool ret = false, unsigned int _chRejectCode = 0, const std::string& _strRejectReason = "",
                 const std::string& _strDebugMessage = "")
    {
        return DoS(0, ret, _chRejectCode, _strRejectReason, false, _strDebugMessage);
    }

    /** Makes the state an error. The first reason of an error is kept, and an
     * invalid state keeps its reason too. Returns false. */
    bool Error(const std::string& strRejectReasonIn)
    {
        if (mode == MODE_VALID) strRejectReason = strRejectReasonIn;
        mode = MODE_ERROR;
        return false;
    }

    bool IsValid() const { return mode == MODE_VALID; }
    bool IsInvalid() const { return mode == MODE_INVALID; }
    bool IsError() const { return mode == MODE_ERROR; }

    /** True, with the score written to nDoSOut, when invalid. */
    bool IsInvalid(int& nDoSOut) const
    {
        if (IsInvalid()) {
            nDoSOut = nDoS;
            return true;
        }
        return false;
    }

    bool CorruptionPossible() const { return corruptionPossible; }
    void SetCorruptionPossible() { corruptionPossible = true; }

    unsigned int GetRejectCode() const { return chRejectCode; }
    std::string GetRejectReason() const { return strRejectReason; }
    std::string GetDebugMessage() const { return strDebugMessage; }
};

#endif // VESTRALON_CONSENSUS_VALIDATION_H
