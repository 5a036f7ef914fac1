"""A fake UPnP internet gateway device for the port-mapping tests.

Run it only inside a private network namespace: it answers SSDP searches on
the multicast group 239.255.255.250:1900 joined on 127.0.0.1, and serves
its device description and the WANIPConnection control URL over HTTP on
127.0.0.1. Prints "ready" when both listen, then one line per SOAP request:
  call <action>              every action asked for
  add <json of the fields>   AddPortMapping's arguments
  delete <json>              DeletePortMapping's arguments

--status     the NewConnectionStatus of GetStatusInfo (Connected)
--external   the NewExternalIPAddress of GetExternalIPAddress
--refuse     answer AddPortMapping with UPnP error 718 ConflictInMappingEntry
"""
import argparse
import http.server
import json
import re
import socket
import struct
import sys
import threading

SSDP_GROUP = "239.255.255.250"
IGD = "urn:schemas-upnp-org:device:InternetGatewayDevice:1"
WANIP = "urn:schemas-upnp-org:service:WANIPConnection:1"

DESCRIPTION = """<?xml version="1.0"?>
<root xmlns="urn:schemas-upnp-org:device-1-0">
<specVersion><major>1</major><minor>0</minor></specVersion>
<device>
<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>
<friendlyName>Fake IGD</friendlyName>
<UDN>uuid:f00dcafe-0000-4000-8000-000000000001</UDN>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType>
<UDN>uuid:f00dcafe-0000-4000-8000-000000000002</UDN>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANCommonIFC1</serviceId>
<controlURL>/ctl/CmnIfCfg</controlURL><eventSubURL>/evt/CmnIfCfg</eventSubURL><SCPDURL>/WANCfg.xml</SCPDURL>
</service></serviceList>
<deviceList><device>
<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType>
<UDN>uuid:f00dcafe-0000-4000-8000-000000000003</UDN>
<serviceList><service>
<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>
<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>
<controlURL>/ctl/IPConn</controlURL><eventSubURL>/evt/IPConn</eventSubURL><SCPDURL>/WANIPCn.xml</SCPDURL>
</service></serviceList>
</device></deviceList>
</device></deviceList>
</device>
</root>
"""

ENVELOPE = ('<?xml version="1.0"?>\r\n<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" '
            's:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"><s:Body>%s</s:Body></s:Envelope>\r\n')

FAULT = ('<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>'
         '<UPnPError xmlns="urn:schemas-upnp-org:control-1-0"><errorCode>%d</errorCode>'
         '<errorDescription>%s</errorDescription></UPnPError></detail></s:Fault>')

ARGS = None
LOCK = threading.Lock()


def out(text):
    with LOCK:
        sys.stdout.write(text + "\n")
        sys.stdout.flush()


def soap_args(body):
    """The argument elements of the action, in order."""
    m = re.search(r"<(?:\w+:)?Body[^>]*>\s*<(\w+:)?(\w+)[^>]*>(.*)</(?:\w+:)?\2>", body, re.S)
    if not m:
        return None, {}
    fields = {}
    for name, value in re.findall(r"<(\w+)[^>]*>([^<]*)</\1>", m.group(3)):
        fields[name] = value
    for name in re.findall(r"<(\w+)\s*/>", m.group(3)):
        fields[name] = ""
    return m.group(2), fields


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def reply(self, code, body, ctype='text/xml; charset="utf-8"'):
        data = body.encode()
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/rootDesc.xml":
            self.reply(200, DESCRIPTION)
        else:
            self.reply(404, "")

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
        action, fields = soap_args(body)
        out("call %s" % action)
        resp = "<u:%sResponse xmlns:u=\"%s\">%%s</u:%sResponse>" % (action, WANIP, action)
        if action == "GetStatusInfo":
            self.reply(200, ENVELOPE % (resp % ("<NewConnectionStatus>%s</NewConnectionStatus>"
                                                "<NewLastConnectionError>ERROR_NONE</NewLastConnectionError>"
                                                "<NewUptime>100</NewUptime>" % ARGS.status)))
        elif action == "GetExternalIPAddress":
            self.reply(200, ENVELOPE % (resp % ("<NewExternalIPAddress>%s</NewExternalIPAddress>" % ARGS.external)))
        elif action == "AddPortMapping":
            out("add " + json.dumps(fields, sort_keys=True))
            if ARGS.refuse:
                self.reply(500, ENVELOPE % (FAULT % (718, "ConflictInMappingEntry")))
            else:
                self.reply(200, ENVELOPE % (resp % ""))
        elif action == "DeletePortMapping":
            out("delete " + json.dumps(fields, sort_keys=True))
            self.reply(200, ENVELOPE % (resp % ""))
        else:
            self.reply(500, ENVELOPE % (FAULT % (401, "Invalid Action")))


def ssdp_socket():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind(("", 1900))
    mreq = struct.pack("4s4s", socket.inet_aton(SSDP_GROUP), socket.inet_aton("127.0.0.1"))
    s.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
    return s


def ssdp(s, port):
    while True:
        data, peer = s.recvfrom(4096)
        text = data.decode("latin-1")
        if not text.startswith("M-SEARCH"):
            continue
        m = re.search(r"^ST:\s*(\S+)", text, re.M | re.I)
        st = m.group(1) if m else IGD
        if st not in (IGD, WANIP, "upnp:rootdevice", "ssdp:all"):
            continue
        answer = ("HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: %s\r\n"
                  "USN: uuid:f00dcafe-0000-4000-8000-000000000001::%s\r\nEXT:\r\n"
                  "SERVER: Linux/6 UPnP/1.1 FakeIGD/1.0\r\nLOCATION: http://127.0.0.1:%d/rootDesc.xml\r\n\r\n"
                  % (st, st, port))
        s.sendto(answer.encode(), peer)


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--status", default="Connected")
    ap.add_argument("--external", default="93.184.216.34")
    ap.add_argument("--refuse", action="store_true")
    ARGS = ap.parse_args()
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=ssdp, args=(ssdp_socket(), httpd.server_address[1]), daemon=True).start()
    out("ready")
    httpd.serve_forever()


if __name__ == "__main__":
    main()
