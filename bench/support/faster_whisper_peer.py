#!/usr/bin/env python3
"""The peer of bench_whisper: faster-whisper (PyPI) on the same file with the same model size,
with word times, greedy (beam 1) as ours. Prints the words on one line."""
import sys

from faster_whisper import WhisperModel

size, path = sys.argv[1], sys.argv[2]
model = WhisperModel(f"Systran/faster-whisper-{size}", device="cpu", compute_type="float32")
segments, _ = model.transcribe(path, language="en", beam_size=1, word_timestamps=True)
print(" ".join(word.word.strip() for segment in segments for word in segment.words))
