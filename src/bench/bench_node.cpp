// Copyright (c) 2026 The Vestralon developers
// Distributed under the MIT software license.

#include <bench/bench_node.h>

#include <common/base58.h>
#include <common/chainparams.h>
#include <common/core_io.h>
#include <compat/platform.h>
#include <script/standard.h>
#include <test/helpers/netutil.h>
#include <test/helpers/tempdir.h>
#include <util/chainparamsbase.h>
#include <util/strencodings.h>

#include <boost/filesystem.hpp>

#include <event2/buffer.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/keyvalq_struct.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Ports below the kernel's ephemeral range (32768 up): the benchmarks' many
// short RPC connections leave ephemeral ports in TIME_WAIT, and a node
// cannot listen on one of those. Each candidate is tried by binding it, so
// that ports other programs on the machine hold are skipped too.
int FreePort()
{
    return FreeLoopbackPort();
}

// The environment variable wins. Otherwise the path is worked out from the running program's own
// location: /b/bench/prog gives /b/test/inittest.
std::string HarnessProgram()
{
    if (const char* env = std::getenv("VESTRALON_INITTEST")) return env;
    char exe[4096];
    // readlink adds no terminating zero, so one byte of the buffer is held back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n <= 0) return "inittest";
    exe[n] = 0;
    return (boost::filesystem::path(exe).parent_path().parent_path() / "test" / "inittest").string();
}

// On false the benchmark is already marked as skipped, and the caller only has to return.
bool HaveHarness(benchmark::State& state)
{
    if (access(HarnessProgram().c_str(), X_OK) == 0) return true;
    state.SkipWithError("the start-up harness (inittest) is not built");
    return false;
}

BenchNode::BenchNode(const std::string& options) : BenchNode(options, "") {}

// Returns once the node has printed its READY line, its output has ended or 120 seconds have
// passed. A failed start does not throw; it leaves m_ready false.
BenchNode::BenchNode(const std::string& options, const std::string& blockFile)
    : m_dir(new TempDir()), m_port(FreePort()), m_rpcPort(FreePort())
{
    // The block file has to be in place before the fork below, so that the node finds it when it
    // starts.
    if (!blockFile.empty()) {
        const boost::filesystem::path blocks = boost::filesystem::path(m_dir->Path()) / "regtest" / "blocks";
        boost::filesystem::create_directories(blocks);
        boost::filesystem::copy_file(blockFile, blocks / "blk00000.dat");
    }
    // Addresses and messages of this process are the nodes' network's.
    SelectParams(CBaseChainParams::REGTEST);
    // With exec the shell is replaced by the node, so m_pid is the node itself and the
    // destructor's SIGTERM reaches it. The quotes keep a path with spaces whole, while options is
    // left for the shell to split into words.
    std::string cmd = "exec '" + HarnessProgram() + "' -regtest '-datadir=" + m_dir->Path() + "' -port=" +
                      std::to_string(m_port) +
                      " -bind=127.0.0.1 -listen=1 -discover=0 -dnsseed=0 -listenonion=0 -upnp=0 -disablewallet"
                      " -checkmempool=0 -checkblockindex=0"
                      " -printtoconsole -inittest-testcommands -server -rpcbind=127.0.0.1 -rpcallowip=127.0.0.1 -rpcuser=bench"
                      " -rpcpassword=bench -rpcport=" +
                      std::to_string(m_rpcPort);
    // A caller that names a peer, for example with another node's ConnectOption(), replaces this
    // default.
    if (options.find("-connect") == std::string::npos) cmd += " -connect=0";
    // The node's own default counts every core of the machine; a benchmark
    // pinned to some of them gives its node as many threads as it may use.
    if (options.find("-par=") == std::string::npos) cmd += " -par=" + std::to_string(GetAvailableCores());
    cmd += " " + options + " 2>&1";
    int fds[2];
    if (pipe(fds) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the parent, which must not run or be flushed twice.
        _exit(127);
    }
    // The parent has to drop its copy of the write end: while it is open the reader sees no end of
    // file, and the join in the destructor would hang.
    close(fds[1]);
    // Started before the wait below, which depends on the lines it collects. It also keeps
    // draining the pipe, since a full one would block the node.
    m_reader = std::thread(&BenchNode::ReadOutput, this, fds[0]);
    m_ready = !WaitLine("READY ", false, 120).empty();
}

// The order matters: the node's exit closes the pipe, which ends ReadOutput, and only then can the
// join return.
BenchNode::~BenchNode()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_reader.joinable()) m_reader.join();
}

// Runs on m_reader until the pipe closes. m_lines, m_next and m_ended are shared with the waiting
// thread and touched only under m_mutex.
void BenchNode::ReadOutput(int fd)
{
    FILE* out = fdopen(fd, "r");
    char buf[8192];
    // A line that overfills the buffer is stored in pieces: 10,000 characters become entries of
    // 8,191 and 1,809.
    while (out && fgets(buf, sizeof(buf), out)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.push_back(std::move(line));
        m_cond.notify_all();
    }
    if (out) fclose(out);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also set when fdopen fails, so that a waiter gives up at once rather than at its deadline.
    m_ended = true;
    m_cond.notify_all();
}

const std::string& BenchNode::DataDir() const { return m_dir->Path(); }

std::string BenchNode::ConnectOption() const { return "-connect=127.0.0.1:" + std::to_string(m_port); }

// Returns the first unread line that starts with text, or contains it if fAnywhere is set; an
// empty string means failure. Lines passed over are consumed as well, so waits must be made in the
// order the node logs their lines.
std::string BenchNode::WaitLine(const std::string& text, bool fAnywhere, int timeoutSec)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSec);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        while (m_next < m_lines.size()) {
            const std::string& line = m_lines[m_next++];
            if (fAnywhere ? line.find(text) != std::string::npos : line.rfind(text, 0) == 0) return line;
        }
        // Tested only after the stored lines are used up, so a line printed just before the node
        // exited is still found.
        if (m_ended || m_cond.wait_until(lock, deadline) == std::cv_status::timeout) {
            // With VESTRALON_BENCH_NODELOG set, the node's last lines go to
            // standard error, to see why a wait failed.
            if (std::getenv("VESTRALON_BENCH_NODELOG")) {
                fprintf(stderr, "waiting for \"%s\" failed (%s); last lines:\n", text.c_str(),
                        m_ended ? "output ended" : "timed out");
                // Starts at most 20 lines back: 50 lines start at index 30. With 20 or fewer it
                // starts at 0, as the unsigned subtraction could wrap.
                for (size_t i = m_lines.size() > 20 ? m_lines.size() - 20 : 0; i < m_lines.size(); i++)
                    fprintf(stderr, "  %s\n", m_lines[i].c_str());
            }
            return std::string();
        }
    }
}

// Call it before triggering an event, so that the next WaitLine cannot match an older line of the
// same text.
void BenchNode::SkipLogged()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next = m_lines.size();
}

namespace {

// A status still at 0 after the event loop tells Post that no answer came.
struct Reply {
    event_base* base = nullptr;
    int status = 0;
    std::string body;
};

void ReplyDone(evhttp_request* req, void* arg)
{
    Reply* reply = static_cast<Reply*>(arg);
    // Comes before the null check because libevent passes a null request on some failures, and the
    // loop must end then too.
    event_base_loopbreak(reply->base);
    if (req == nullptr) return;
    reply->status = evhttp_request_get_response_code(req);
    evbuffer* buf = evhttp_request_get_input_buffer(req);
    reply->body.resize(evbuffer_get_length(buf));
    if (!reply->body.empty()) evbuffer_copyout(buf, &reply->body[0], reply->body.size());
}

// POSTs a JSON-RPC body to the node; the parsed reply.
UniValue Post(int port, const std::string& body)
{
    Reply reply;
    reply.base = event_base_new();
    evhttp_connection* conn = evhttp_connection_base_new(reply.base, nullptr, "127.0.0.1", port);
    evhttp_connection_set_timeout(conn, 600);
    evhttp_request* req = evhttp_request_new(ReplyDone, &reply);
    evkeyvalq* headers = evhttp_request_get_output_headers(req);
    evhttp_add_header(headers, "Host", "127.0.0.1");
    evhttp_add_header(headers, "Authorization", ("Basic " + EncodeBase64("bench:bench")).c_str());
    evbuffer_add(evhttp_request_get_output_buffer(req), body.data(), body.size());
    // The connection owns the request from here on, even if this call fails, so req is not freed
    // separately.
    if (evhttp_make_request(conn, req, EVHTTP_REQ_POST, "/") == 0) event_base_dispatch(reply.base);
    evhttp_connection_free(conn);
    event_base_free(reply.base);
    UniValue value;
    // The HTTP status is not judged beyond 0: an error reply with a JSON body is returned, and its
    // "error" field is left to the callers.
    if (reply.status == 0 || !value.read(reply.body)) throw std::runtime_error("RPC request failed: " + reply.body);
    return value;
}

UniValue Request(const std::string& method, const UniValue& params)
{
    UniValue request(UniValue::VOBJ);
    // The same id goes into each request, so the replies of a batch cannot be told apart by it.
    request.pushKV("id", 1);
    request.pushKV("method", method);
    request.pushKV("params", params);
    return request;
}

UniValue MakeParams(std::initializer_list<UniValue> values)
{
    UniValue params(UniValue::VARR);
    for (const UniValue& v : values) params.push_back(v);
    return params;
}

} // namespace

UniValue BenchNode::Call(const std::string& method, const UniValue& params)
{
    const UniValue reply = Post(m_rpcPort, Request(method, params).write());
    if (!reply["error"].isNull()) throw std::runtime_error(method + ": " + reply["error"].write());
    return reply["result"];
}

// Sends all calls in one HTTP request. Unlike Call, it does not throw when a single call fails;
// the caller has to look at each reply's "error".
UniValue BenchNode::Batch(const std::vector<std::pair<std::string, UniValue>>& calls)
{
    UniValue body(UniValue::VARR);
    for (const auto& c : calls) body.push_back(Request(c.first, c.second));
    return Post(m_rpcPort, body.write());
}

std::string BenchNode::Mine(int n)
{
    // The same script that AnyoneScript() pays to, so AnyoneSpend can spend the rewards without a
    // key.
    const std::string address = CKorvaneAddress(CScriptID(CScript() << OP_TRUE)).ToString();
    // Each request has its own 600-second limit. Mining 2,500 blocks takes calls of 1,000, 1,000
    // and 500; with n at 0 only the tip's hash is fetched.
    for (int done = 0; done < n; done += 1000) {
        Call("generatetoaddress", MakeParams({UniValue(std::min(1000, n - done)), UniValue(address)}));
    }
    return Call("getbestblockhash").get_str();
}

int BenchNode::Height() { return Call("getblockcount").get_int(); }

std::pair<COutPoint, CAmount> BenchNode::Coinbase(int height)
{
    const UniValue hash = Call("getblockhash", MakeParams({UniValue(height)}));
    const std::string txid = Call("getblock", MakeParams({hash}))["tx"][0].get_str();
    const UniValue out = Call("gettxout", MakeParams({UniValue(txid), UniValue(0)}));
    CAmount value = 0;
    // The amount is parsed from its decimal text, not through a double, so it stays exact: "12.5"
    // becomes 1250000000.
    if (out.isNull() || !ParseFixedPoint(out["value"].getValStr(), 8, &value)) {
        throw std::runtime_error("coinbase of block " + std::to_string(height) + " is spent or unknown");
    }
    return {COutPoint(uint256S(txid), 0), value};
}

// Returns how many were accepted; a refusal lowers the count but does not throw.
int BenchNode::SendAll(const std::vector<CMutableTransaction>& txs)
{
    std::vector<std::pair<std::string, UniValue>> calls;
    for (const CMutableTransaction& tx : txs) {
        calls.emplace_back("sendrawtransaction", MakeParams({UniValue(EncodeHexTx(CTransaction(tx)))}));
    }
    const UniValue replies = Batch(calls);
    int accepted = 0;
    for (size_t i = 0; i < replies.size(); i++) accepted += replies[i]["error"].isNull() ? 1 : 0;
    return accepted;
}

int64_t BenchNode::PoolSize() { return Call("getmempoolinfo")["size"].get_int64(); }

CScript AnyoneScript() { return GetScriptForDestination(CScriptID(CScript() << OP_TRUE)); }

// The redeem script is the whole input script, as OP_TRUE needs no signature. Whatever the outputs
// leave of the inputs' value is the fee.
CMutableTransaction AnyoneSpend(const std::vector<COutPoint>& prevouts, const std::vector<CTxOut>& outputs)
{
    CMutableTransaction tx;
    const CScript redeem = CScript() << OP_TRUE;
    for (const COutPoint& prevout : prevouts) {
        tx.vin.emplace_back(prevout, CScript() << std::vector<unsigned char>(redeem.begin(), redeem.end()));
    }
    tx.vout = outputs;
    return tx;
}

// n must be above zero. For n = 100 six fees are set aside, and the remainder of the division goes
// to the fee as well.
CMutableTransaction FanOut(const std::pair<COutPoint, CAmount>& coin, int n)
{
    // About 32 bytes an output: BENCH_FEE per 25 outputs and two more pay
    // the default relay fee rate (100,000 dorniels per kB) with room.
    const CAmount each = (coin.second - BENCH_FEE * (n / 25 + 2)) / n;
    return AnyoneSpend({coin.first}, std::vector<CTxOut>(n, CTxOut(each, AnyoneScript())));
}

// Gives one transaction per output, none depending on another. Each output must be worth more than
// BENCH_FEE.
std::vector<CMutableTransaction> SpendAll(const CMutableTransaction& fanout)
{
    std::vector<CMutableTransaction> txs;
    const uint256 txid = fanout.GetHash();
    for (uint32_t i = 0; i < fanout.vout.size(); i++) {
        txs.push_back(AnyoneSpend({COutPoint(txid, i)}, {CTxOut(fanout.vout[i].nValue - BENCH_FEE, AnyoneScript())}));
    }
    return txs;
}

// Microseconds since 1970 from a line's leading timestamp, or -1 if there is none: "1970-01-01
// 00:00:01.000250" gives 1000250.
int64_t LogLineMicros(const std::string& line)
{
    struct tm tm = {};
    int micros = 0;
    if (line.size() < 26 || sscanf(line.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%6d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                                   &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &micros) != 7) {
        return -1;
    }
    // struct tm counts years from 1900 and months from 0.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm reads the fields as UTC, whatever the machine's time zone.
    return int64_t(timegm(&tm)) * 1000000 + micros;
}
