#!/bin/sh
# Runs the program named by the first argument, ffmpeg or ffprobe, with the
# remaining arguments. Anything else is refused.
#
# ffmpeg runs with -y: a container has no terminal to answer its overwrite
# question, so without it a second run that writes the same output name (the
# poster stills of a video, say) would stop with "Not overwriting - exiting".
case "${1-}" in
  ffmpeg)
    shift
    exec /usr/bin/ffmpeg -y "$@"
    ;;
  ffprobe)
    shift
    exec /usr/bin/ffprobe "$@"
    ;;
  "")
    echo "my-ffmpeg: name the program to run: ffmpeg or ffprobe" >&2
    exit 2
    ;;
  *)
    echo "my-ffmpeg: '$1' is not a program of this image; use ffmpeg or ffprobe" >&2
    exit 2
    ;;
esac
