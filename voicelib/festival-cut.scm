;; Says a sentence and writes where one of its words lies, for render.sh:
;;   (horalia-cut CUTS NAME TEXT FIRST COUNT WAVE)
;; synthesises TEXT into WAVE and appends "NAME WORDS START END" to the open
;; file CUTS: WORDS is how many words Festival read, START the start of the
;; first segment of word FIRST (from 1), END the end of the last segment of
;; word FIRST + COUNT - 1, in seconds. A sentence of fewer words writes 0 0.

(define (horalia-segment word pick)
  (let ((syllable (pick word 'SylStructure)))
    (and syllable (pick syllable 'SylStructure))))

(define (horalia-cut cuts name text first count wave)
  ;; Utterance takes its text unevaluated.
  (let ((utt (utt.synth (eval (list 'Utterance 'Text text)))))
    (let ((words (utt.relation.items utt 'Word)))
      (let ((head (and (>= (length words) (+ first count -1))
                       (horalia-segment (nth (- first 1) words) item.relation.daughter1))))
        (let ((tail (and head (horalia-segment (nth (+ first count -2) words) item.relation.daughtern))))
          (utt.save.wave utt wave 'riff)
          (if tail
              (format cuts "%s %d %s %s\n" name (length words)
                      (item.feat head "segment_start") (item.feat tail "end"))
              (format cuts "%s %d 0 0\n" name (length words))))))))
