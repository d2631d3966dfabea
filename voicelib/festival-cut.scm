;; Says a sentence and writes where its words lie, for render.sh:
;;   (horalia-say WORDS ID TEXT WAVE)
;; synthesises TEXT into WAVE and appends "ID COUNT START END ..." to the open
;; file WORDS: COUNT is how many words Festival read, then for each word the
;; start of its first segment and the end of its last one, in seconds.

(define (horalia-say words id text wave)
  ;; Utterance takes its text unevaluated.
  (let ((utt (utt.synth (eval (list 'Utterance 'Text text)))))
    (utt.save.wave utt wave 'riff)
    (let ((all (utt.relation.items utt 'Word)))
      (format words "%s %d" id (length all))
      (mapcar (lambda (word)
                (format words " %s %s" (item.feat word "word_start") (item.feat word "word_end")))
              all)
      (format words "\n"))))
