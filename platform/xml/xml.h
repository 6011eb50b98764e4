// The XML layer in one include: DOM with XPath, the SAX writer and reader, the text writer.
#pragma once

#include "platform/xml/errors.h"
#include "platform/xml/dom.h"
#include "platform/xml/sax.h"
#include "platform/xml/textwriter.h"
