#pragma once
// Everything the process writes on stdout and stderr (file descriptors 1 and
// 2, so the C and C++ streams and any child alike) from construction until
// finish(), or the end of its life.
#include <juce_core/juce_core.h>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

struct CapturedOutput
{
    CapturedOutput()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut = dup(1);
        savedErr = dup(2);
        const int fd = ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
    }
    // A test that stops early still gets its terminal back.
    ~CapturedOutput() { finish(); }
    juce::String finish()
    {
        if (savedOut < 0)
            return text;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
        savedOut = savedErr = -1;
        text = file.loadFileAsString();
        file.deleteFile();
        return text;
    }
    juce::File file = juce::File::createTempFile("output");
    juce::String text;
    int savedOut = -1, savedErr = -1;
};
