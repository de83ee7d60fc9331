// Recipients: the recipients document of a job that tells the user who submitted it — what the
// option window sends when its completion notice names nobody else, and what the job server keeps
// for a job whose notification mode asks for a message to its user.
#pragma once

#include <string>

// The recipients document that names the user alone: one element R1 with the user code as its
// ID, no name, type 5 and message switches "YNN". The code is written as an escaped attribute
// value; an ordinary code gives exactly
//   <?xml version="1.0" encoding="GB2312"?><Root><R1 ID="796" Name="" Type="5" Msg="YNN"/></Root>
std::string SingleReceiverDocument(const std::string& UserCode);
