// The reference for the program's start-up: a bare C++ loopback server that binds
// 127.0.0.1, prints one address line like the program's "serving ..." line, and answers
// every connection with a fixed HTTP reply until it is stopped.

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <cstdio>

int main() {
    namespace net = boost::asio;
    using tcp = net::ip::tcp;
    net::io_context ioc(1);
    tcp::acceptor acceptor(ioc, tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), 0));
    std::printf("serving http://127.0.0.1:%u/\n", static_cast<unsigned>(acceptor.local_endpoint().port()));
    std::fflush(stdout);
    static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    for (;;) {
        tcp::socket socket(ioc);
        boost::system::error_code ec;
        acceptor.accept(socket, ec);
        if (ec) continue;
        net::write(socket, net::buffer(reply, sizeof reply - 1), ec);
    }
}
