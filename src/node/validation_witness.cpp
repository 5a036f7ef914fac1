// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

// The witness commitment of a coinbase, the block version a miner should
// use, and the deployment-state queries on the active tip.

#include <node/validation.h>

#include <consensus/merkle.h>
#include <primitives/block.h>
#include <primitives/transaction.h>
#include <util/hash.h>

#include <algorithm>

namespace {

// OP_RETURN, a push of 36 bytes, then the tag aa21a9ed; the 32-byte
// commitment follows.
const unsigned char COMMITMENT_HEADER[6] = {0x6a, 0x24, 0xaa, 0x21, 0xa9, 0xed};
// Six header bytes plus the 32-byte hash. The search takes this as a minimum, so a longer script
// with the right start also matches; a generated script has exactly this size.
const size_t COMMITMENT_SIZE = 38;

// The witness nonce of templates: 32 zero bytes (a function-local constant,
// made once, safely from any thread).
const std::vector<unsigned char>& TemplateWitnessNonce()
{
    static const std::vector<unsigned char> nonce(32, 0x00);
    return nonce;
}

} // namespace

// Returns the last matching output of the first transaction, as the loop does not stop at a match:
// with matches at 1 and 3 the result is 3. Without a match, or for a block without transactions,
// it is -1.
int GetWitnessCommitmentIndex(const CBlock& block)
{
    int commitpos = -1;
    if (!block.vtx.empty()) {
        const std::vector<CTxOut>& vout = block.vtx[0]->vout;
        for (size_t o = 0; o < vout.size(); o++) {
            const CScript& s = vout[o].scriptPubKey;
            // The size test comes first so that the comparison cannot run past a short script; it
            // also guarantees the 32 bytes that WitnessCommitmentFault reads after the header.
            if (s.size() >= COMMITMENT_SIZE && std::equal(COMMITMENT_HEADER, COMMITMENT_HEADER + 6, s.begin()))
                commitpos = int(o);
        }
    }
    return commitpos;
}

// Recomputes the commitment from the block and compares it with the stored one. Returns nullptr on
// a match, otherwise a reject reason. commitpos must be an index found by
// GetWitnessCommitmentIndex in this same block, not -1, and the first transaction needs an input.
const char* WitnessCommitmentFault(const CBlock& block, int commitpos)
{
    const auto& stack = block.vtx[0]->vin[0].scriptWitness.stack;
    if (stack.size() != 1 || stack[0].size() != 32) return "bad-witness-nonce-size";
    const uint256 hashWitness = BlockWitnessMerkleRoot(block, nullptr);
    // The root goes in first and the nonce second; GenerateCoinbaseCommitment must hash in the
    // same order or its blocks fail here.
    const uint256 commitment = Hash(hashWitness.begin(), hashWitness.end(), stack[0].begin(), stack[0].end());
    const CScript& script = block.vtx[0]->vout[commitpos].scriptPubKey;
    if (!std::equal(commitment.begin(), commitment.end(), script.begin() + 6)) return "bad-witness-merkle-match";
    return nullptr;
}

void UpdateUncommittedBlockStructures(CBlock& block, const CBlockIndex* pindexPrev,
                                      const Consensus::Params& consensusParams)
{
    const int commitpos = GetWitnessCommitmentIndex(block);
    // The test for -1 comes first and also shows that vtx[0] exists. A witness already present is
    // kept.
    if (commitpos != -1 && IsWitnessEnabled(pindexPrev, consensusParams) && !block.vtx[0]->HasWitness()) {
        // Shared transactions are immutable, so a copy is edited and the block's pointer replaced;
        // other holders of the old pointer still see the old transaction.
        CMutableTransaction tx(*block.vtx[0]);
        tx.vin[0].scriptWitness.stack.resize(1);
        tx.vin[0].scriptWitness.stack[0] = TemplateWitnessNonce();
        block.vtx[0] = MakeSharedTransaction(std::move(tx));
    }
}

// Returns the script of the output it adds, or an empty vector if the block already has a
// commitment or the segwit deployment has a zero timeout. The other transactions must be final by
// now, since changing them later alters the witness root.
std::vector<unsigned char> GenerateCoinbaseCommitment(CBlock& block, const CBlockIndex* pindexPrev,
                                                      const Consensus::Params& consensusParams)
{
    std::vector<unsigned char> commitment;
    const int commitpos = GetWitnessCommitmentIndex(block);
    if (consensusParams.vDeployments[Consensus::DEPLOYMENT_SEGWIT].nTimeout != 0 && commitpos == -1) {
        // The coinbase counts as a zero hash in the witness tree, so appending the output and the
        // nonce below does not change this root.
        const uint256 witnessroot = BlockWitnessMerkleRoot(block, nullptr);
        const std::vector<unsigned char>& nonce = TemplateWitnessNonce();
        const uint256 hash = Hash(witnessroot.begin(), witnessroot.end(), nonce.begin(), nonce.end());
        CTxOut out;
        out.nValue = 0;
        out.scriptPubKey.resize(COMMITMENT_SIZE);
        std::copy(COMMITMENT_HEADER, COMMITMENT_HEADER + 6, out.scriptPubKey.begin());
        std::copy(hash.begin(), hash.end(), out.scriptPubKey.begin() + 6);
        commitment = std::vector<unsigned char>(out.scriptPubKey.begin(), out.scriptPubKey.end());
        CMutableTransaction tx(*block.vtx[0]);
        tx.vout.push_back(out);
        block.vtx[0] = MakeSharedTransaction(std::move(tx));
    }
    // Has to follow the append, because it looks the commitment up in the block again before
    // adding the matching nonce.
    UpdateUncommittedBlockStructures(block, pindexPrev, consensusParams);
    return commitment;
}

int32_t ComputeBlockVersion(const CBlockIndex* pindexPrev, const Consensus::Params& params)
{
    LOCK(cs_main);
    int32_t nVersion = VERSIONBITS_TOP_BITS;

    for (int i = 0; i < (int)Consensus::MAX_VERSION_BITS_DEPLOYMENTS; i++) {
        const ThresholdState state =
            VersionBitsState(pindexPrev, params, static_cast<Consensus::DeploymentPos>(i), versionbitscache);
        // The bit is set only while a deployment is started or locked in; once active, it is no
        // longer signalled. A started deployment with mask 2 thus adds 2 to the top bits.
        if (state == THRESHOLD_LOCKED_IN || state == THRESHOLD_STARTED)
            nVersion |= int32_t(VersionBitsMask(params, static_cast<Consensus::DeploymentPos>(i)));
    }

    return nVersion;
}

bool IsWitnessEnabled(const CBlockIndex* pindexPrev, const Consensus::Params& params)
{
    LOCK(cs_main);
    // Locked in is not enough: the answer stays false until the deployment is active for the block
    // after pindexPrev.
    return VersionBitsState(pindexPrev, params, Consensus::DEPLOYMENT_SEGWIT, versionbitscache) == THRESHOLD_ACTIVE;
}

ThresholdState VersionBitsTipState(const Consensus::Params& params, Consensus::DeploymentPos pos)
{
    LOCK(cs_main);
    // The tip is passed as the previous block, so the state is the one that applies to the next
    // block.
    return VersionBitsState(chainActive.Tip(), params, pos, versionbitscache);
}

int VersionBitsTipStateSinceHeight(const Consensus::Params& params, Consensus::DeploymentPos pos)
{
    LOCK(cs_main);
    return VersionBitsStateSinceHeight(chainActive.Tip(), params, pos, versionbitscache);
}

bool WarningBitsConditionChecker::Condition(const CBlockIndex* pindex, const Consensus::Params& params) const
{
    // Counts a block that uses the version-bits scheme and sets this bit although this node would
    // not have set it on the same parent. The cheap tests on nVersion come first and spare most
    // lookups in ComputeBlockVersion.
    return ((pindex->nVersion & VERSIONBITS_TOP_MASK) == VERSIONBITS_TOP_BITS) &&
           ((pindex->nVersion >> bit) & 1) != 0 && ((ComputeBlockVersion(pindex->pprev, params) >> bit) & 1) == 0;
}
